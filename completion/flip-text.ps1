# SPDX-License-Identifier: MIT
# PowerShell completion for flip-text: the options, each at most once, and file names for the
# value of -o/--output and for INPUT once -f/--file is given. Load it from the profile:
#
#   . C:\path\to\flip-text.ps1

Register-ArgumentCompleter -Native -CommandName 'flip-text', 'flip-text.exe' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $options = @(
        @{ Short = 'f'; Long = '--file'; Help = 'Specify if the input is a file' }
        @{ Short = 'o'; Long = '--output'; Help = 'Output file path (optional)' }
        @{ Short = 'l'; Long = '--line-by-line'; Help = 'Reverse by line instead of the whole content' }
        @{ Short = 'h'; Long = '--help'; Help = 'Print help' }
        @{ Short = 'V'; Long = '--version'; Help = 'Print version' }
    )

    # Replay the words before the one under the cursor to learn which options are given and
    # whether the word under the cursor is an option's value, INPUT, or a further option.
    $words = @($commandAst.CommandElements | Select-Object -Skip 1 |
        Where-Object { $_.Extent.EndOffset -lt $cursorPosition } |
        ForEach-Object { $_.Extent.Text })
    $used = [System.Collections.Generic.HashSet[char]]::new()
    $file = $false
    $haveInput = $false
    $separator = $false
    $awaiting = $false
    foreach ($word in $words) {
        if ($awaiting) {
            $awaiting = $false
        }
        elseif ($separator -or -not $word.StartsWith('-') -or $word -eq '-') {
            $haveInput = $true
        }
        elseif ($word -ceq '--') {
            $separator = $true
        }
        elseif ($word.StartsWith('--')) {
            $long = $word.Split('=')[0]
            foreach ($option in $options) {
                if ($option.Long -ceq $long) { [void]$used.Add($option.Short) }
            }
            if ($word -ceq '--output') { $awaiting = $true }
            if ($word -ceq '--file') { $file = $true }
        }
        else {
            # A cluster of short flags; an "o" takes the rest of the word, or the next word.
            $rest = $word.Substring(1)
            for ($i = 0; $i -lt $rest.Length; $i++) {
                $c = $rest[$i]
                [void]$used.Add($c)
                if ($c -ceq 'o') {
                    $awaiting = $i -eq $rest.Length - 1
                    break
                }
                if ($c -ceq 'f') { $file = $true }
            }
        }
    }

    $prefix = ''
    $path = $wordToComplete
    if (-not $awaiting -and -not $separator -and $wordToComplete -clike '--output=*') {
        $prefix = '--output='
        $path = $wordToComplete.Substring($prefix.Length)
        $awaiting = $true
    }

    if ($awaiting -or ($file -and -not $haveInput -and
            ($separator -or -not $wordToComplete.StartsWith('-')))) {
        [System.Management.Automation.CompletionCompleters]::CompleteFilename($path) |
            ForEach-Object {
                [System.Management.Automation.CompletionResult]::new(
                    $prefix + $_.CompletionText, $_.ListItemText, $_.ResultType, $_.ToolTip)
            }
    }
    elseif (-not $separator) {
        foreach ($option in $options) {
            if ($used.Contains([char]$option.Short)) { continue }
            foreach ($name in @("-$($option.Short)", $option.Long)) {
                if ($name.StartsWith($wordToComplete, [System.StringComparison]::Ordinal)) {
                    [System.Management.Automation.CompletionResult]::new(
                        $name, $name, 'ParameterName', $option.Help)
                }
            }
        }
    }
}
