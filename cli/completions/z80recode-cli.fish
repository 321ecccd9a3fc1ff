# fish completion for z80recode-cli. The options are the ones its --help lists (a test
# holds this file to it).

complete -c z80recode-cli -s n -l line-numbers -d 'begin every line with its line number and a space'
complete -c z80recode-cli -s c -l stdout -d 'write to standard output, one FILE after another'
complete -c z80recode-cli -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'save FILE.txt in DIR instead of beside FILE'
complete -c z80recode-cli -s r -l recursive -d 'convert the files in and below folders given as FILE'
complete -c z80recode-cli -s f -l force -d 'convert a FILE whose name ends in .txt too'
complete -c z80recode-cli -s k -l keep -d 'keep each FILE (it always is)'
complete -c z80recode-cli -s t -l test -d 'decode, write nothing, list sources cut short or unended'
complete -c z80recode-cli -l lf -d 'end lines in LF alone instead of CR LF'
complete -c z80recode-cli -s j -l jobs -x -a '1 2 4 8 16 32 64' -d 'convert N files at once'
complete -c z80recode-cli -s q -l quiet -d 'show no warnings, only errors'
complete -c z80recode-cli -s v -l verbose -d 'name each FILE.txt written, and what a walk skips'
complete -c z80recode-cli -s h -l help -d 'show the help'
complete -c z80recode-cli -s V -l version -d 'show the version'
