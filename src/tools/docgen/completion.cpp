/*
 * Writes bash and zsh completion scripts for a program from its CommandDocs. Tables turns the
 * commands into four shell associative arrays, keyed by command key (or by "key option" for option
 * values), with each argument or value encoded by SlotCode. The fixed script text after them finds
 * the command key from the first one or two words, then offers an option's value, an option name,
 * or the argument slot at the current position. Both shells read the same table layout and slot
 * codes, so the codes SlotCode writes must match what both _corvane_cli_slot functions test for.
 */
#include "completion.h"

namespace corvane::docgen {

namespace {

// Wraps text in single quotes for the shell, writing each embedded quote as '\'' (close, escaped
// quote, reopen): it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// An empty list gives an empty string.
std::string Joined(const std::vector<std::string>& words, const std::string& separator)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : separator) + w;
    return out;
}

// "w:json,csv" (one of the words), "f:mlb,eqb" (a file of these extensions), "f:" (any
// file), "n:" (nothing to offer: a number or a text).
std::string SlotCode(const Slot& slot)
{
    // Choices take precedence over typed, so a slot that has both offers its words. The scripts
    // split the arguments table on whitespace, so each code must stay one word.
    if (!slot.choices.empty())
        return "w:" + Joined(slot.choices, ",");
    return slot.typed ? "n:" : "f:" + Joined(slot.extensions, ",");
}

// The script's tables: the subcommands of each group, and per command its
// options, the values of those that take one and its arguments.
std::string Tables(const CompletionSource& source, const std::string& prefix, const std::string& declare)
{
    // Each array is opened here, one [key]=value line is added per entry, and the closing
    // parentheses come at the end, so the commands are walked once for all four arrays.
    std::string subcommands = declare + " " + prefix + "_subcommands=(\n";
    std::string options = declare + " " + prefix + "_options=(\n";
    std::string values = declare + " " + prefix + "_values=(\n";
    std::string arguments = declare + " " + prefix + "_arguments=(\n";
    for (const CommandDoc& command : source.commands) {
        // Only groups get a subcommands entry; the scripts test whether a key exists there to
        // decide whether the second word is a subcommand.
        if (!command.subcommands.empty())
            subcommands += "  [" + Quoted(command.key) + "]=" + Quoted(Joined(command.subcommands, " ")) + "\n";
        std::vector<std::string> names;
        for (const Option& option : command.options) {
            names.push_back(option.name);
            // Values are keyed by "key option", such as "list --dir", which is how the scripts
            // look up the word before the cursor.
            if (option.takesValue)
                values += "  [" + Quoted(command.key + " " + option.name) + "]=" + Quoted(SlotCode(option.value)) + "\n";
        }
        // Every command gets an options entry, even an empty one.
        options += "  [" + Quoted(command.key) + "]=" + Quoted(Joined(names, " ")) + "\n";
        std::vector<std::string> slots;
        for (const Slot& slot : command.arguments)
            slots.push_back(SlotCode(slot));
        arguments += "  [" + Quoted(command.key) + "]=" + Quoted(Joined(slots, " ")) + "\n";
    }
    return subcommands + ")\n" + options + ")\n" + values + ")\n" + arguments + ")\n";
}

// Top-level commands are the keys without a space. With a summary each entry is "key:summary", the
// form zsh's _describe reads.
std::vector<std::string> TopCommands(const CompletionSource& source, bool withSummary)
{
    std::vector<std::string> names;
    for (const CommandDoc& command : source.commands)
        if (command.key.find(' ') == std::string::npos)
            names.push_back(withSummary ? command.key + ":" + command.summary : command.key);
    return names;
}

} // namespace

// The script completes word 1 with the top commands, --help and --version. For a group it
// completes word 2 with the subcommands, then uses "group sub" as the key. After an option that
// takes a value it offers that value. Otherwise it counts the earlier non-option words, skipping
// the word after such an option unless the option is written with '=', and offers the argument
// slot at that count. File slots keep folders and names whose extension matches in any case.
std::string BashCompletion(const CompletionSource& source)
{
    return "# bash completion for " + source.program + ", made from its --help texts.\n\n" +
           "_corvane_cli_commands=" + Quoted(Joined(TopCommands(source, false), " ")) + "\n" +
           Tables(source, "_corvane_cli", "declare -gA") + R"BASH(
# Offers what one place of the line takes: one of some words, or a file
# (of some extensions, in any case; folders to get there).
_corvane_cli_slot() {
    local slot=$1 cur=$2 exts f e
    COMPREPLY=()
    if [[ $slot == w:* ]]; then
        local words=${slot#w:}
        COMPREPLY=($(compgen -W "${words//,/ }" -- "$cur"))
        return 0
    fi
    [[ $slot == n: ]] && return 0
    compopt -o filenames 2>/dev/null
    exts=${slot#f:}
    while IFS= read -r f; do
        e=${f##*.}
        if [[ -z $exts || -d $f ]] || [[ $f == *.* && ",$exts," == *",${e,,},"* ]]; then
            COMPREPLY+=("$f")
        fi
    done < <(compgen -f -- "$cur")
    return 0
}

_corvane_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} key first=2 i word position=0 slots
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W "$_corvane_cli_commands --help --version" -- "$cur"))
        return 0
    fi
    key=${COMP_WORDS[1]}
    if [[ -n ${_corvane_cli_subcommands[$key]+set} ]]; then
        if ((COMP_CWORD == 2)); then
            COMPREPLY=($(compgen -W "${_corvane_cli_subcommands[$key]} --help" -- "$cur"))
            return 0
        fi
        key="$key ${COMP_WORDS[2]}"
        first=3
    fi
    local value="$key ${COMP_WORDS[COMP_CWORD - 1]}"
    if ((COMP_CWORD > first)) && [[ -n ${_corvane_cli_values[$value]+set} ]]; then
        _corvane_cli_slot "${_corvane_cli_values[$value]}" "$cur"
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_corvane_cli_options[$key]-} --help" -- "$cur"))
        return 0
    fi
    for ((i = first; i < COMP_CWORD; ++i)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -* ]]; then
            if [[ $word != *=* && -n ${_corvane_cli_values["$key $word"]+set} ]]; then
                ((++i))
            fi
        else
            ((++position))
        fi
    done
    read -r -a slots <<<"${_corvane_cli_arguments[$key]-}"
    if ((position < ${#slots[@]})); then
        _corvane_cli_slot "${slots[position]}" "$cur"
    fi
    return 0
}

complete -F _corvane_cli )BASH" + source.program + "\n";
}

// Uses the same tables and logic as bash, with zsh's 1-based words, so the command is words[2],
// and _describe for top commands with their summaries. The closing lines call the function
// directly when zsh autoloads the file through #compdef, and otherwise register it with compdef if
// compdef exists.
std::string ZshCompletion(const CompletionSource& source)
{
    std::string list = "typeset -ga _corvane_cli_command_list=(\n";
    for (const std::string& entry : TopCommands(source, true))
        list += "  " + Quoted(entry) + "\n";
    list += ")\n";
    return "#compdef " + source.program + "\n# zsh completion for " + source.program +
           ", made from its --help texts.\n\n" + list + Tables(source, "_corvane_cli", "typeset -gA") + R"ZSH(
# Offers what one place of the line takes: one of some words, or a file
# (of some extensions, in any case).
_corvane_cli_slot() {
  local slot=$1
  if [[ $slot == w:* ]]; then
    compadd -- ${(s:,:)${slot#w:}}
  elif [[ $slot == n: ]]; then
    return 1
  elif [[ $slot == f: ]]; then
    _files
  else
    local exts=${slot#f:}
    _files -g "*.(#i)(${exts//,/|})"
  fi
}

_corvane-cli() {
  local key=$words[2] first=3 i word position=0
  if (( CURRENT == 2 )); then
    _describe -t commands 'corvane-cli command' _corvane_cli_command_list
    return
  fi
  if (( ${+_corvane_cli_subcommands[$key]} )); then
    if (( CURRENT == 3 )); then
      compadd -- ${=_corvane_cli_subcommands[$key]} --help
      return
    fi
    key="$key $words[3]"
    first=4
  fi
  local value="$key $words[CURRENT-1]"
  if (( CURRENT > first && ${+_corvane_cli_values[$value]} )); then
    _corvane_cli_slot $_corvane_cli_values[$value]
    return
  fi
  if [[ $PREFIX == -* ]]; then
    compadd -- ${=_corvane_cli_options[$key]} --help
    return
  fi
  for (( i = first; i < CURRENT; ++i )); do
    word=$words[i]
    if [[ $word == -* ]]; then
      value="$key $word"
      [[ $word != *=* ]] && (( ${+_corvane_cli_values[$value]} )) && (( ++i ))
    else
      (( ++position ))
    fi
  done
  local -a slots
  slots=(${=_corvane_cli_arguments[$key]})
  (( position < $#slots )) && _corvane_cli_slot $slots[position+1]
}

if [[ $zsh_eval_context[-1] == loadautofunc ]]; then
  _corvane-cli "$@"
elif (( $+functions[compdef] )); then
  compdef _corvane-cli )ZSH" + source.program + "\nfi\n";
}

} // namespace corvane::docgen
