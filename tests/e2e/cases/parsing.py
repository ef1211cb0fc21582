# SPDX-License-Identifier: MIT
"""How the command line is read: clusters, attached values, the separator and values that look
like options. The screens' texts are checked elsewhere; here errors check the status and that
standard output stays empty, and requests that standard error stays empty."""

from e2e import Case

NOTES = {"notes.txt": "ab\ncd"}
BY_LINE = "ba\ndc\n"


def error(name, args):
    return Case(name, args, stdout=b"", stderr=None, status=2)


def request(name, args):
    return Case(name, args, stdout=None, stderr=b"", status=0)


CASES = [
    Case("cluster_fl", ["-fl", "notes.txt"], files=NOTES, stdout=BY_LINE),
    Case("cluster_lf", ["-lf", "notes.txt"], files=NOTES, stdout=BY_LINE),
    Case("flags_after_input", ["notes.txt", "-l", "-f"], files=NOTES, stdout=BY_LINE),
    Case("separator_makes_dash_x_the_input", ["--", "-x"], stdout="x-\n"),
    Case("separator_then_separator_is_input", ["--", "--"], stdout="--\n"),
    Case("dash_alone_is_input", ["-"], stdout="-\n"),
    Case("no_subcommands", ["help"], stdout="pleh\n"),
    Case("output_named_dash", ["-o", "-", "text"], files_after={"-": "txet"}),
    Case("cluster_rest_is_output", ["-ofl", "x"], files_after={"fl": "x", "x": None}),
    Case("cluster_ending_in_o", ["-fo", "out.txt", "notes.txt"], files=NOTES,
         files_after={"out.txt": "dc\nba"}),
    Case("long_output_keeps_second_equals", ["--output==x", "y"], files_after={"=x": "y"}),
    Case("attached_value_may_start_with_dash", ["--output=-x", "y"], files_after={"-x": "y"}),
    Case("short_attached_value_may_start_with_dash", ["-o-x", "y"], files_after={"-x": "y"}),
    Case("output_path_not_utf8", ["-o", b"out\xff", "x"], files_after={"out\udcff": "x"},
         platforms=("posix",)),
    Case("short_attached_output_not_utf8", [b"-o\xff", "x"], files_after={"\udcff": "x"},
         platforms=("posix",)),
    error("error_surplus_value", ["a", "b"]),
    error("error_missing_value", ["-o"]),
    error("error_missing_value_before_help", ["-o", "-h"]),
    error("error_dash_value_is_not_taken", ["-o", "-x"]),
    error("error_repeated_flag", ["-ff", "x"]),
    error("error_unknown_long_before_help", ["--bogus", "--help"]),
    error("error_value_for_flag", ["--file=yes", "x"]),
    error("error_input_not_utf8", [b"\xff"]),
    error("error_no_input", []),
    request("request_help_ends_parse", ["-h", "--bogus"]),
    request("request_version_in_cluster", ["-fV"]),
]
