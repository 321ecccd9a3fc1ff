#!/usr/bin/env bash
# The converter's shell completions, as installed: each shell finds them where it looks
# for a package's own, and they offer exactly the options --help lists (which is made from
# the converter's one table of options), so that they cannot drift apart.
# usage: completions_test.sh BUILD_DIR Z80RECODE_CLI
set -u
build=$1 cli=$2
source "$(dirname "$0")/../support/test_lib.sh"

root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr > "$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
share=$root/usr/share
options_of() { grep -oE -- '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' | tr -d ' ,' | LC_ALL=C sort -u; }
help=$("${emulator[@]}" "$cli" --help | options_of)
check "--help lists options" test "$(wc -l <<< "$help")" -gt 10

# bash: bash-completion loads it on first use from XDG_DATA_DIRS, as it does the files of
# an installed package from /usr/share.
bash_completion=/usr/share/bash-completion/bash_completion
if [ ! -f "$bash_completion" ]; then
  echo "skipped: bash-completion is not installed"
else
  in_bash() {  # in_bash WORD...: what completing the last word offers
    XDG_DATA_DIRS=$share HOME=$work bash --norc --noprofile -c '
      source "$1"; shift
      __load_completion z80recode-cli || exit 1
      complete -p z80recode-cli || exit 1
      COMP_WORDS=(z80recode-cli "$@"); COMP_CWORD=$#
      COMP_LINE="z80recode-cli $*"; COMP_POINT=${#COMP_LINE}
      "$(complete -p z80recode-cli | sed -n "s/.*-F \([^ ]*\) .*/\1/p")" z80recode-cli "${@: -1}" "${COMP_WORDS[COMP_CWORD-1]}"
      printf "%s\n" "${COMPREPLY[@]}"' bash "$bash_completion" "$@"
  }
  out=$(in_bash -)
  check "bash: loaded by bash-completion" same "$(head -n1 <<< "$out")" "complete -F _z80recode_cli z80recode-cli"
  check "bash: offers the options of --help" same "$(sed 1d <<< "$out" | LC_ALL=C sort -u)" "$help"
  check "bash: --li gives --line-numbers" same "$(in_bash -n --li | sed 1d)" "--line-numbers"
  (cd "$work" && mkdir -p DIRA DIRB && touch DIRA.S)
  check "bash: -o offers folders" same "$(cd "$work" && in_bash -o DIR | sed 1d | tr '\n' ' ')" "DIRA DIRB "
  check "bash: --output-dir= offers folders" \
    same "$(cd "$work" && in_bash --output-dir = DIR | sed 1d | tr '\n' ' ')" "DIRA DIRB "
  check "bash: a FILE is any file" same "$(cd "$work" && in_bash -n DIRA | sed 1d | LC_ALL=C sort | tr '\n' ' ')" "DIRA DIRA.S "
fi

# fish: found in its vendor folder under XDG_DATA_DIRS (fish looks for a command's
# completions once the command is on the PATH), asked as fish asks when Tab is pressed.
if ! command -v fish > /dev/null; then
  echo "skipped: fish is not installed"
else
  out=$(XDG_DATA_DIRS=$share HOME=$work PATH=$root/usr/bin:$PATH fish -c "complete -C 'z80recode-cli -'" 2>&1)
  check "fish: offers the options of --help" same "$(cut -f1 <<< "$out" | LC_ALL=C sort -u)" "$help"
fi

# zsh: compinit finds it in the vendor folder Debian's zsh searches; its _arguments specs
# name the options of --help.
zsh_file=$share/zsh/vendor-completions/_z80recode-cli
check "zsh: syntax" zsh -n "$zsh_file"
if command -v zsh > /dev/null; then
  out=$(HOME=$work zsh -f -c "fpath=($share/zsh/vendor-completions \$fpath); autoload -U compinit
    compinit -u -d $work/zcompdump; print -r -- \$_comps[z80recode-cli]" 2>&1)
  check "zsh: compinit finds it" same "$out" "_z80recode-cli"
fi
specs=$(grep -E "^ *'" "$zsh_file" | sed -E "s/\[[^]]*\]//g; s/\(([^)]*)\)//g; s/[{},']/ /g; s/[+=]/ /g" | options_of)
check "zsh: specs for the options of --help" same "$specs" "$help"

finish cli_completions
