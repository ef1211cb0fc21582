# SPDX-License-Identifier: MIT
"""Reversing literal texts and files, printed or written to an output file."""

from e2e import VALGRIND, Case

CASES = [
    Case("literal", ["hello"], stdout="olleh\n"),
    Case("literal_empty", [""], stdout="\n"),
    Case("literal_line_feeds_reversed_whole_even_with_l", ["ab\ncd", "-l"], stdout="dc\nba\n"),
    Case("literal_non_ascii", ["h\u00e9llo \U0001F600e\u0301"],
         stdout="\u0301e\U0001F600 oll\u00e9h\n", labels=(VALGRIND,)),
    Case("literal_escape_sequence_passes_unchanged", ["\x1b[31mred"], stdout="derm13[\x1b\n"),
    Case("literal_to_output_file", ["abc", "-o", "out.txt"], files_after={"out.txt": "cba"}),
    Case("file_whole", ["-f", "in.txt"], files={"in.txt": "ab\n"}, stdout="\nba\n",
         labels=(VALGRIND,)),
    Case("file_lines", ["-f", "in.txt", "-l"], files={"in.txt": "ab\n"}, stdout="ba\n"),
    Case("file_crlf_whole", ["--file", "in.txt"], files={"in.txt": "ab\r\ncd\n"},
         stdout="\ndc\n\rba\n"),
    Case("file_crlf_lines", ["--file", "in.txt", "--line-by-line"],
         files={"in.txt": "ab\r\ncd\n"}, stdout="ba\ndc\n", labels=(VALGRIND,)),
    Case("file_empty_whole", ["-f", "in.txt"], files={"in.txt": ""}, stdout="\n"),
    Case("file_empty_lines", ["-f", "in.txt", "-l"], files={"in.txt": ""}, stdout="\n"),
    Case("file_only_line_feed_whole", ["-f", "in.txt"], files={"in.txt": "\n"}, stdout="\n\n"),
    Case("file_only_line_feed_lines", ["-f", "in.txt", "-l"], files={"in.txt": "\n"},
         stdout="\n"),
    Case("file_byte_order_mark_stays", ["-f", "in.txt"], files={"in.txt": "\ufeffab"},
         stdout="ba\ufeff\n"),
    Case("file_nul_bytes", ["-f", "in.txt"], files={"in.txt": b"a\0b\0\xc3\xa9"},
         stdout=b"\xc3\xa9\0b\0a\n"),
    Case("file_to_output_exact", ["-f", "in.txt", "-o", "out.txt"],
         files={"in.txt": "ab\ncd\n"}, files_after={"out.txt": "\ndc\nba"}, labels=(VALGRIND,)),
    Case("file_lines_to_output", ["-f", "in.txt", "-l", "-o", "out.txt"],
         files={"in.txt": "ab\r\ncd\r\n"}, files_after={"out.txt": "ba\ndc"}),
    Case("output_empty_result_leaves_empty_file", ["", "-o", "out.txt"],
         files_after={"out.txt": ""}),
    Case("output_existing_longer_file_is_cut", ["xy", "-o", "out.txt"],
         files={"out.txt": "a much longer old content"}, files_after={"out.txt": "yx"}),
    Case("output_same_as_input", ["-f", "same.txt", "-o", "same.txt"],
         files={"same.txt": "abc\n"}, files_after={"same.txt": "\ncba"}),
    Case("output_to_dev_null", ["abc", "-o", "/dev/null"], platforms=("posix",)),
]


def _large_text() -> str:
    """About 300 KiB of lines mixing ASCII with two-, three- and four-byte characters, some
    ending in CR LF, so that whole and line reversal cross the pieces they work in."""
    import random
    rng = random.Random(20261222)
    pool = "abcdefghij KLMNOP 0123456789.,;" * 3 + "\u00e9\u00df\u0436\u4e2d\u6587\u20ac\U0001F600\U0001F389\u0301"
    lines = []
    size = 0
    while size < 300 * 1024:
        line = "".join(rng.choice(pool) for _ in range(rng.randint(0, 200)))
        line += rng.choice(["\n", "\n", "\n", "\r\n"])
        lines.append(line)
        size += len(line.encode())
    return "".join(lines)


_LARGE = _large_text()
_LARGE_LINES = "\n".join(line[::-1] for line in _LARGE.replace("\r\n", "\n").split("\n")[:-1])

CASES += [
    Case("file_large_whole", ["-f", "in.txt"], files={"in.txt": _LARGE},
         stdout=_LARGE[::-1] + "\n"),
    Case("file_large_lines", ["-f", "in.txt", "-l"], files={"in.txt": _LARGE},
         stdout=_LARGE_LINES + "\n"),
    Case("file_large_whole_to_output", ["-f", "in.txt", "-o", "out.txt"],
         files={"in.txt": _LARGE}, files_after={"out.txt": _LARGE[::-1]}),
    Case("file_large_lines_in_place_of_input", ["-f", "same.txt", "-l", "-o", "same.txt"],
         files={"same.txt": _LARGE}, files_after={"same.txt": _LARGE_LINES}),
]
