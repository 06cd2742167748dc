// What hlx520-flash tells a newcomer: every subcommand's --help (found through the program's own list, so a
// subcommand added later is read too) with its examples, the manual's exit statuses and placeholders that
// say what is wanted; and the usage errors, each one sentence naming the option, with exit status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

struct Program {
  CLI::App app{"hlx520-flash", "hlx520-flash"};
  int status = 0;
  Program() { cli::RegisterCommands(app, status); }
  std::vector<CLI::App*> Subcommands() {
    return app.get_subcommands([](CLI::App* sub) { return !sub->get_group().empty(); });
  }
};

std::vector<const CLI::Option*> VisibleOptions(const CLI::App& command) {
  return command.get_options([](const CLI::Option* o) { return !o->get_group().empty(); });
}

// The examples of a help text: the command lines under "Examples:".
std::vector<std::string> Examples(const std::string& help) {
  std::vector<std::string> lines;
  std::istringstream in(help.substr(help.find("Examples:\n") == std::string::npos ? help.size() : help.find("Examples:\n")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) {
    if (line.rfind("  ", 0) == 0 && line.rfind("      ", 0) != 0) lines.push_back(line.substr(2));
  }
  return lines;
}

// An example as the parser gets it: its words after any VAR=value in front, the program's name first.
std::vector<std::string> Words(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string word; in >> word;) {
    if (words.empty() && word.find('=') != std::string::npos) continue;
    words.push_back(word);
  }
  return words;
}

TEST(SubcommandHelp, EveryOneEndsWithExamplesOfItsOwnOptionsAndTheManualsExitStatuses) {
  Program program;
  ASSERT_GE(program.Subcommands().size(), 6u);
  for (CLI::App* sub : program.Subcommands()) {
    SCOPED_TRACE(sub->get_name());
    const std::string help = sub->help();
    const std::vector<std::string> examples = Examples(help);
    EXPECT_GE(examples.size(), 2u) << help;
    EXPECT_LE(examples.size(), 3u) << help;
    EXPECT_NE(help.find("man hlx520-flash"), std::string::npos) << help;
    for (const std::string& example : examples) {
      SCOPED_TRACE(example);
      std::vector<std::string> words = Words(example);
      ASSERT_GE(words.size(), 2u);
      EXPECT_EQ(words[0], "hlx520-flash");
      EXPECT_EQ(words[1], sub->get_name());
      // Every option it shows is one the subcommand has (parsing it would run it).
      for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i][0] != '-') continue;
        EXPECT_NE(sub->get_option_no_throw(words[i]), nullptr) << words[i] << " is no option of " << sub->get_name();
      }
    }
  }
}

TEST(SubcommandHelp, PlaceholdersSayWhatIsWantedAndNoMenuTextOrJargonShows) {
  const std::set<std::string> placeholders = {"PORT",   "FILE",   "DIR",  "FILE|DIR", "N",
                                              "SECONDS", "SERIAL", "DATE", "WO",       "NAME"};
  const std::regex parserWords(R"(\b(TEXT|INT|UINT|FLOAT|NONNEGATIVE)\b|&|\bSYN\b|[Uu]nencrypted)");
  Program program;
  for (CLI::App* sub : program.Subcommands()) {
    SCOPED_TRACE(sub->get_name());
    const std::string help = sub->help();
    EXPECT_FALSE(std::regex_search(help, parserWords)) << help;
    for (const CLI::Option* option : VisibleOptions(*sub)) {
      if (option->get_expected_max() == 0) continue;  // a flag
      EXPECT_EQ(placeholders.count(option->get_type_name()), 1u) << option->get_name() << " shows "
                                                                 << option->get_type_name();
    }
  }
}

TEST(SubcommandHelp, AnOptionReadsTheSameInEverySubcommand) {
  // Keyed by what the value is, too: --trace names a file for one radio and a folder for a station.
  std::map<std::string, std::pair<std::string, std::string>> seen;  // name and placeholder: help, where
  Program program;
  for (CLI::App* sub : program.Subcommands()) {
    for (const CLI::Option* option : VisibleOptions(*sub)) {
      const std::string key = option->get_name() + " " + option->get_type_name();
      const auto [it, first] = seen.emplace(key, std::make_pair(option->get_description(), sub->get_name()));
      if (!first) {
        EXPECT_EQ(option->get_description(), it->second.first)
            << key << " in " << sub->get_name() << " and in " << it->second.second;
      }
    }
  }
}

// Runs hlx520-flash with these arguments; returns its exit status, standard error in `err`.
int RunFlash(const std::string& args, std::string& out, std::string& err) {
  char dir[] = "/tmp/hlx520-usage-XXXXXX";
  if (mkdtemp(dir) == nullptr) return -1;
  const std::string outPath = std::string(dir) + "/out", errPath = std::string(dir) + "/err";
  const std::string command = std::string(HLX520_FLASH) + " " + args + " </dev/null >" + outPath + " 2>" + errPath;
  const int raw = std::system(command.c_str());
  std::ifstream o(outPath), e(errPath);
  out.assign(std::istreambuf_iterator<char>(o), {});
  err.assign(std::istreambuf_iterator<char>(e), {});
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  rmdir(dir);
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(UsageErrors, EachIsOneSentenceNamingTheOptionWithStatus2) {
  const struct {
    const char* args;
    const char* names;  // what the sentence must name
    long limit;         // the largest number it may print: the option's own limit
  } cases[] = {
      {"write --retry -1 --port 1", "--retry", 100},
      {"write -p 1 --retry 99999999999999999999", "--retry", 100},
      {"station -y -p 1 -r 1.5", "--retry", 100},
      {"write --port", "--port", 0},
      {"identify -p", "--port", 0},
      {"write -p 1 -p", "--port", 0},
      {"identify -p 1 -p 2", "--port", 0},
      {"write -y", "--port", 0},
      {"write -p 0", "--port", 255},
      {"info --port 1", "--port", 0},
      {"ports -q", "-q", 0},
      {"write -p 1 --stop-bits 3", "--stop-bits", 2},
      {"identify -p 1 --stop-bits", "--stop-bits", 2},
      {"station -y -p 1 --interval 0", "--interval", 600},
      {"station -y -p 1 --interval 1e999", "--interval", 600},
      {"info -f", "--file", 0},
      {"write -p 1 -t", "--trace", 0},
      {"write -p 1 -y --json", "--json", 0},
      {"log --since", "--since", 0},
      {"log --serial", "--serial", 0},
      {"write -p 1 extra", "'extra'", 1},
      {"write --bogus", "write has no option --bogus", 0},
      {"--bogus write -p 1", "write has no option --bogus", 1},
      {"--port 1 write", "--port goes after the subcommand's name, as in hlx520-flash write --port 1", 1},
      {"-z", "-z is no option of hlx520-flash itself: name what to do first", 0},
      {"write -p 1 -- -y", "write takes no argument '-y' on its own (after --, every word is one)", 1},
      {"", "write", 0},
      {"frobnicate -p 1", "frobnicate", 0},
  };
  const std::regex number(R"(\d+)");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out, err;
    EXPECT_EQ(RunFlash(c.args, out, err), 2);
    EXPECT_EQ(out, "");
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "not one line: " << err;
    EXPECT_EQ(err.rfind("hlx520-flash: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.names), std::string::npos) << err;
    const std::string sentence = std::regex_replace(err, std::regex("hlx520-flash"), "");
    EXPECT_EQ(sentence.find(". "), std::string::npos) << "more than one sentence: " << err;
    for (std::sregex_iterator n(sentence.begin(), sentence.end(), number), end; n != end; ++n) {
      EXPECT_LE(n->str().size(), std::to_string(c.limit).size()) << err;
      EXPECT_LE(std::stol(n->str()), c.limit) << err;
    }
  }
}

}  // namespace
