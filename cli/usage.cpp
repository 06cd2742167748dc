#include "cli/usage.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

namespace cli {
namespace {

// What each value option takes, by the option; kept here because CLI11's options carry no text of ours
// besides the help line.
std::map<const CLI::Option*, std::string>& Takes() {
  static std::map<const CLI::Option*, std::string> takes;
  return takes;
}

// The words of a parser message, split where CLI11 puts an option's name between other text.
std::vector<std::string> Tokens(const std::string& text) {
  std::string spaced = text;
  std::replace_if(spaced.begin(), spaced.end(), [](char c) { return c == ':' || c == '=' || c == ',' || c == '['
                                                                    || c == ']'; }, ' ');
  std::istringstream in(spaced);
  std::vector<std::string> tokens;
  for (std::string word; in >> word;) tokens.push_back(word);
  return tokens;
}

// The subcommand being parsed when the parser gave up, or the program itself.
const CLI::App& Active(const CLI::App& app) {
  const std::vector<CLI::App*> parsed = app.get_subcommands();
  return parsed.empty() ? app : *parsed.back();
}

// The subcommand's name, or the program's; and the help that lists its options.
std::string Where(const CLI::App& command) { return command.get_name(); }
std::string HelpOf(const CLI::App& command) {
  return (command.get_parent() == nullptr ? "" : "hlx520-flash ") + command.get_name() + " --help";
}

// A word that is an option ("-z", "--bogus=1"); a lone "-" is none.
bool IsOptionWord(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The first option of `command` the message names.
const CLI::Option* NamedOption(const CLI::App& command, const std::string& message) {
  for (const std::string& token : Tokens(message)) {
    if (!IsOptionWord(token)) continue;
    if (const CLI::Option* option = command.get_option_no_throw(token)) return option;
  }
  return nullptr;
}

std::string Subcommands(const CLI::App& app) {
  std::string names;
  const std::vector<const CLI::App*> subs = app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); });
  for (std::size_t i = 0; i < subs.size(); ++i) {
    names += (i == 0 ? "" : i + 1 == subs.size() ? " or " : ", ") + subs[i]->get_name();
  }
  return names;
}

// The name of an option word as given, without a value joined to it by '='.
std::string OptionName(const std::string& word) { return word.substr(0, word.find('=')); }

// The first word that is an option, or end.
std::vector<std::string>::const_iterator FirstOption(const std::vector<std::string>& words) {
  return std::find_if(words.begin(), words.end(), IsOptionWord);
}

// Words the command has no place for, in the order given: an option it does not have, or a word on its own.
std::string Unexpected(const CLI::App& command, const std::vector<std::string>& extras) {
  const std::string where = Where(command);
  const auto option = FirstOption(extras);
  if (option != extras.end()) {
    return where + " has no option " + OptionName(*option) + " (" + HelpOf(command) + " lists its options)";
  }
  const std::string word = extras.empty() ? std::string("that") : "'" + extras.front() + "'";
  return where + " takes no argument " + word + " on its own (a value goes after its option, as in --port 1)";
}

// Words given before the subcommand's name, where the program itself takes only --help and --version: an
// option of that subcommand is said to go after it.
std::string BeforeSubcommand(const CLI::App& app, const CLI::App& command, const std::vector<std::string>& words) {
  const auto option = FirstOption(words);
  const std::string name = option == words.end() ? words.front() : OptionName(*option);
  if (&command == &app) {
    return name + " is no option of hlx520-flash itself: name what to do first, one of " + Subcommands(app) +
           " (hlx520-flash --help tells more)";
  }
  if (command.get_option_no_throw(name) == nullptr) return Unexpected(command, words);
  std::string example = "hlx520-flash " + command.get_name();
  for (const std::string& word : words) example += " " + word;
  return name + " goes after the subcommand's name, as in " + example;
}

std::string AboutOption(const CLI::App& command, const CLI::Option& option, const CLI::ParseError& error) {
  const std::string name = option.get_name();
  const auto takes = Takes().find(&option);
  if (takes == Takes().end() || takes->second.empty()) return name + " takes no value";
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    return Where(command) + " needs " + name + ", which takes " + takes->second;
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    if (option.results().size() > 1 && option.get_expected_max() == 1) return Where(command) + " takes " + name + " once";
    return name + " needs a value: " + takes->second;
  }
  return name + " takes " + takes->second;
}

}  // namespace

CLI::Option* Described(CLI::Option* option, const OptionWords& words) {
  if (*words.placeholder != '\0') option->type_name(words.placeholder);
  Takes()[option] = words.takes;
  return option;
}

CLI::Option* AddFlag(CLI::App& command, const OptionWords& words, bool& value) {
  return Described(command.add_flag(words.names, value, words.help), words);
}

CLI::Validator InRange(double low, double high) { return CLI::Range(low, high).description(""); }

void SetExamples(CLI::App& command, std::initializer_list<Example> examples) {
  std::string footer = "Examples:\n";
  for (const Example& example : examples) footer += std::string("  ") + example.command + "\n      " + example.what + "\n";
  footer += "\nExit statuses: man hlx520-flash (EXIT STATUS).";
  command.footer(footer);
}

std::string UsageSentence(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args) {
  const CLI::App& command = Active(app);
  const std::string message = error.what();
  std::string sentence;
  // The parser checks what is required before the words it could not place, but a misspelt or misplaced word
  // is what to hear about: "write needs --port" is no help to someone who typed --port before write. Words
  // after "--" are left to the program too, though they came after the subcommand: each is a word on its own.
  const bool endOfOptions = std::find(args.begin(), args.end(), "--") != args.end();
  if (const std::vector<std::string> before = app.remaining(); !before.empty() && endOfOptions && &command != &app) {
    sentence = Where(command) + " takes no argument '" + before.front() + "' on its own (after --, every word is one)";
  } else if (!before.empty()) {
    sentence = BeforeSubcommand(app, command, before);
  } else if (const std::vector<std::string> extras = command.remaining(); !extras.empty()) {
    sentence = Unexpected(command, extras);
  } else if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && message.rfind("A subcommand", 0) == 0) {
    sentence = "name what to do: " + Subcommands(app) + " (hlx520-flash --help tells more)";
  } else if (const CLI::Option* option = NamedOption(command, message)) {
    sentence = AboutOption(command, *option, error);
  } else {
    // A refusal of a kind this program's options never meet; said as the parser says it, on one line.
    sentence = message.substr(0, message.find('\n'));
  }
  return "hlx520-flash: " + sentence;
}

}  // namespace cli
