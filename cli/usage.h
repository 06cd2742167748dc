// How hlx520-flash speaks about its options: one description per option, the same in every subcommand that
// has it; the end of every subcommand's --help (examples, and where the exit statuses are written down); and
// the one sentence a usage error prints in place of the parser's own message.
#pragma once
#include <CLI/CLI.hpp>
#include <initializer_list>
#include <string>

namespace cli {

// One option as every subcommand shows it.
struct OptionWords {
  const char* names;        // as CLI11 takes them: "-p,--port"
  const char* placeholder;  // the value's name in the help (PORT, FILE, DIR, N); empty for a flag
  const char* help;         // the help line
  const char* takes;        // what a value must be, for its usage error ("a whole number from 0 to 100")
};

namespace words {
inline constexpr char kPortTakes[] = "a COM number, a device path, usb:SERIAL or usb-path:LOCATION";
inline constexpr OptionWords kPort{"-p,--port", "PORT",
                                   "The radio's port: a COM number, a device path, usb:SERIAL or usb-path:LOCATION",
                                   kPortTakes};
// Repeated for several radios; the help shows that as "PORT ...".
inline constexpr OptionWords kPorts = kPort;
inline constexpr OptionWords kFile{"-f,--file", "FILE",
                                   "A firmware file (S-record or Intel HEX) to use instead of the embedded image",
                                   "the name of a firmware file"};
inline constexpr OptionWords kPlain{"--plain", "", "Leave the line unscrambled (a designer's setting)", ""};
inline constexpr OptionWords kStopBits{"--stop-bits", "N",
                                       "Stop bits on the line once the radio has answered: 1 or 2 (default 2; a "
                                       "designer's setting)",
                                       "1 or 2"};
inline constexpr OptionWords kQuiet{"-q,--quiet", "",
                                    "Print only the updater's messages and the cause of a failure: no stage lines, "
                                    "no progress",
                                    ""};
inline constexpr OptionWords kVerbose{"-v,--verbose", "",
                                      "Print each step of the conversation on standard error: wake-up, speed, "
                                      "identity, areas and their records",
                                      ""};
inline constexpr OptionWords kTrace{"-t,--trace", "FILE",
                                    "Write every exchange on the line to this file as it happens, for support; - "
                                    "for standard error",
                                    "the name of a file, or - for standard error"};
inline constexpr OptionWords kTraceFileOrDir{"-t,--trace", "FILE|DIR",
                                             "Write every exchange on the line to this file as it happens, for "
                                             "support (- for standard error); with several ports, into this folder, "
                                             "one file per port",
                                             "the name of a file or - for standard error, or of a folder when "
                                             "several ports are written"};
inline constexpr OptionWords kTraceDir{"-t,--trace", "DIR",
                                       "Write every exchange on the line, for support, into this folder: one file "
                                       "per radio and attempt",
                                       "the name of a folder"};
inline constexpr OptionWords kYes{"-y,--yes", "",
                                  "Answer the version question with OK instead of asking (several ports and a "
                                  "station need it)",
                                  ""};
inline constexpr OptionWords kFull{"--full", "",
                                   "Rewrite the low area too (the full update), whatever the radio's boot identity "
                                   "says",
                                   ""};
inline constexpr int kMaxRetries = 100;
inline constexpr OptionWords kRetry{"-r,--retry", "N",
                                    "Write a radio again up to N more times (0 to 100) after no synchronisation, a "
                                    "wrong answer or a failed step",
                                    "a whole number from 0 to 100"};
inline constexpr OptionWords kJsonReport{"--json", "FILE",
                                         "Save the summary of the ports as JSON in this file, whole or not at all",
                                         "the name of a file"};
inline constexpr OptionWords kJsonOut{"--json", "", "Print the result as one JSON object on standard output", ""};
inline constexpr OptionWords kLog{"--log", "FILE|DIR",
                                  "The service log: a file, or a folder of one file per month and writer (default "
                                  "$HLX520_LOG, else $XDG_STATE_HOME/hlx520/)",
                                  "the name of a file or a folder"};
inline constexpr OptionWords kNoLog{"--no-log", "", "Keep no service record of this run", ""};
inline constexpr OptionWords kInterval{"--interval", "SECONDS",
                                       "Seconds between two looks for a radio on an empty slot: 0.1 to 600 "
                                       "(default 3)",
                                       "a number of seconds from 0.1 to 600"};
inline constexpr OptionWords kRecords{"--records", "", "Print every transfer record too (low, mid, high)", ""};
inline constexpr OptionWords kSerial{"--serial", "SERIAL", "Only the records of the radio with this serial",
                                     "a radio's serial, as identify prints it"};
inline constexpr OptionWords kSince{"--since", "DATE",
                                    "Only records from this date on: YYYY-MM-DD (UTC), a UTC time after it, or "
                                    "today",
                                    "a date as YYYY-MM-DD, a UTC time after it, or today"};
inline constexpr OptionWords kFailed{"--failed", "", "Only radios that were not written", ""};
// One description for the writing commands and log, as an option reads the same in every subcommand.
inline constexpr OptionWords kWorkOrder{"--work-order", "WO",
                                        "The shop's work order: carried by every record written (log: only its "
                                        "records)",
                                        "a work order's text"};
inline constexpr OptionWords kCsv{"--csv", "", "Comma-separated values with a header row, every field whole", ""};
inline constexpr OptionWords kVerify{"--verify", "",
                                     "Check every record's seq and prev: name each file and line where a record "
                                     "was changed, removed or inserted (status 22)",
                                     ""};
inline constexpr OptionWords kRadio{"--radio", "",
                                    "Then read the radio on --port as identify does (changes nothing)", ""};
}  // namespace words

// Adds the option with its words; what its value must be is kept for the usage error of a wrong value.
CLI::Option* Described(CLI::Option* option, const OptionWords& words);
template <typename T>
CLI::Option* AddOption(CLI::App& command, const OptionWords& words, T& value) {
  return Described(command.add_option(words.names, value, words.help), words);
}
CLI::Option* AddFlag(CLI::App& command, const OptionWords& words, bool& value);

// A check of a number's range that adds nothing to the help line (the words say the range).
CLI::Validator InRange(double low, double high);

struct Example {
  const char* command;  // a whole command line, "hlx520-flash write -p 1 -y"
  const char* what;     // what it does
};
// Ends the command's --help with these examples and where the manual lists the exit statuses.
void SetExamples(CLI::App& command, std::initializer_list<Example> examples);

// The usage error the parser's exception stands for, as one line "hlx520-flash: <sentence>" that names the
// option and what it takes. `app` is the whole program's, after the failed parse of `args` (the words after
// the program's name).
std::string UsageSentence(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args);

}  // namespace cli
