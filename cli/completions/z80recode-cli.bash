# bash completion for z80recode-cli. The options are the ones its --help lists (a test
# holds this file to it); installed where bash-completion loads it on first use.

_z80recode_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} option=
    # --output-dir=DIR and --jobs=N: bash splits the word at "=".
    if [[ $cur == = ]]; then
        option=$prev cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]}
    else
        option=$prev
    fi
    case $option in
        -o | --o*)  # long options may be shortened
            compopt -o filenames 2> /dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return
            ;;
        -j | --j*)
            mapfile -t COMPREPLY < <(compgen -W "1 2 4 8 16 32 64" -- "$cur")
            return
            ;;
    esac
    local word
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && break
    done
    if [[ $cur == -* && $word != -- ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-n --line-numbers -c --stdout -o --output-dir
            -r --recursive -f --force -k --keep -t --test --lf -j --jobs -q --quiet
            -v --verbose -h --help
            -V --version' -- "$cur")
        return
    fi
    compopt -o filenames 2> /dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _z80recode_cli z80recode-cli
