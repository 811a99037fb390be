/*
 * Explains the `quokka` command line to its user: help texts, checks of values, and parse errors
 * put into one plain line. The help comes from static tables, which DescribeCommand searches by a
 * command's name. The validators run inside CLI11's parse and return an empty string for a good
 * value, else the sentence to show. Parse catches what CLI11 throws, finds the command in the raw
 * arguments and takes its wording from Unexpected, Reworded or Closest. Describe belongs before
 * the commands are added, because a CLI11 subcommand copies its parent's option defaults when it
 * is created.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Application.h"
#include "engine/base/DataFile.h"
#include "engine/base/ParseNumber.h"

namespace quokka::cli {

namespace {
// Help text alone: editing a name or default here does not change what the program reads. It ends
// without a line break because Describe adds the blank line after it.
const char* kEnvironment = R"(Environment:
  QUOKKA_HOME             persistent data directory (progress, statistics queue, log) when no
                          --data-dir is given; else $XDG_DATA_HOME/quokka-spinner, else
                          ~/.local/share/quokka-spinner
  QUOKKA_DATA             packaged data directory (tables, sounds; default: the build's data/)
  QUOKKA_SETTINGS         deployment settings file in place of data/settings.json; single values
                          as QUOKKA_PRO_KEY, QUOKKA_APP_ID, QUOKKA_POLICY_LINK and the others
                          in data/README.md
  QUOKKA_GAMESDK_SERVER   statistics server (default http://127.0.0.1:8479, see stats-collector);
                          every statistics setting as QUOKKA_GAMESDK_<KEY>, or a file named by
                          QUOKKA_GAMESDK_SETTINGS
  QUOKKA_CAMPAIGN_FILE    attribution data of a campaign install (JSON), as --install campaign:FILE
  QUOKKA_CONFIG_SERVER, QUOKKA_CONFIG_PRODUCT_ID   remote configuration service
  QUOKKA_TIME_SERVICE_1, QUOKKA_TIME_SERVICE_2     network time services
  LANG, LC_ALL            the device language a new player starts with (pt_*: Portuguese)
  NO_COLOR                play draws without colours when set)";

// `meaning` points at a string literal, so nothing here is owned or freed.
struct Code {
    ExitCode code;
    const char* meaning;
};

// The general wording, for the program's own help; Commands() words the same codes for each
// command's case. Nothing derives these lists from the enum, so a new ExitCode has to be entered
// in both by hand.
const std::vector<Code>& AllCodes() {
    static const std::vector<Code> codes = {
        {ExitCode::Done, "done"},
        {ExitCode::Usage, "usage error (a bad option or value, or play without a terminal)"},
        {ExitCode::DataDir, "the data directory cannot be opened or is in use"},
        {ExitCode::StartUp, "start-up stopped (broken packaged data)"},
        {ExitCode::NotStored, "progress could not be stored"},
        {ExitCode::Interrupted, "stopped by Ctrl-C (SIGINT) after storing the progress"},
        {ExitCode::Terminated, "stopped by SIGTERM after storing the progress"},
    };
    return codes;
}

// What a command's help adds under its options.
struct CommandHelp {
    std::vector<Code> codes;
    const char* examples;
};

// The keys must equal the names the commands have in CLI11, or DescribeCommand does not find them.
// The code lists differ on purpose of content: sim has no DataDir entry, and reset has neither
// StartUp nor NotStored. Built on the first call and kept until exit, so references and iterators
// into it stay valid.
const std::map<std::string, CommandHelp>& Commands() {
    static const std::map<std::string, CommandHelp> help = {
        {"run",
         {{{ExitCode::Done, "done; the summary is on stdout"},
           {ExitCode::Usage, "a bad option or value (said in one line on stderr)"},
           {ExitCode::DataDir, "the data directory cannot be opened or is in use"},
           {ExitCode::StartUp, "start-up stopped (broken packaged data)"},
           {ExitCode::NotStored, "progress could not be stored"},
           {ExitCode::Interrupted, "stopped by Ctrl-C after storing what was played; no summary"},
           {ExitCode::Terminated, "stopped by SIGTERM after storing what was played; no summary"}},
          "  quokka run --time 10m --seed 7          ten game minutes of a new install\n"
          "  quokka run --sessions 3 --gap 26h --json   three launches a game day apart, as JSON\n"
          "  quokka run --keep ./player --player me.json   a player of your own, kept afterwards"}},
        {"play",
         {{{ExitCode::Done, "the player quit"},
           {ExitCode::Usage, "a bad option or value, or no terminal to play in"},
           {ExitCode::DataDir, "the data directory cannot be opened or is in use"},
           {ExitCode::StartUp, "start-up stopped (broken packaged data)"},
           {ExitCode::NotStored, "progress could not be stored"},
           {ExitCode::Interrupted, "stopped by Ctrl-C after storing the progress"},
           {ExitCode::Terminated, "stopped by SIGTERM after storing the progress"}},
          "  quokka play                             your own player, in this terminal\n"
          "  quokka play --data-dir /tmp/fresh --install campaign:data/campaigns/paid.json\n"
          "                                          a new paid-campaign install to try"}},
        {"reset",
         {{{ExitCode::Done, "the progress is cleared"},
           {ExitCode::Usage, "a bad option, or the question was not answered yes (nothing cleared)"},
           {ExitCode::DataDir, "the data directory is in use or cannot be cleared"},
           {ExitCode::Interrupted, "stopped by Ctrl-C at the question (nothing cleared)"}},
          "  quokka reset                            asks, then clears the default data directory\n"
          "  quokka reset --data-dir /tmp/fresh --yes   clears that directory without asking"}},
        {"sim",
         {{{ExitCode::Done, "done; the report's path is on stdout"},
           {ExitCode::Usage, "a bad option or value, or --out holds a different study"},
           {ExitCode::StartUp, "the packaged data cannot be read"},
           {ExitCode::NotStored, "the results could not be stored"},
           {ExitCode::Interrupted, "stopped by Ctrl-C; the players stored so far are kept and the "
                                   "same command continues"},
           {ExitCode::Terminated, "stopped by SIGTERM; the same command continues"}},
          "  quokka sim --players 200 --days 30 --out study   a study of 200 players\n"
          "  quokka sim --players 1000 --shard 1/4 --out part1   one of four shards\n"
          "  quokka sim merge part1 part2 part3 part4 --out all   the shards as one study"}},
        {"serve",
         {{{ExitCode::Done, "the game was quit"},
           {ExitCode::Usage, "a bad option or value, or the port cannot be listened on"},
           {ExitCode::DataDir, "the data directory cannot be opened or is in use"},
           {ExitCode::StartUp, "start-up stopped (broken packaged data)"},
           {ExitCode::NotStored, "progress could not be stored"},
           {ExitCode::Interrupted, "stopped by Ctrl-C after storing the progress"},
           {ExitCode::Terminated, "stopped by SIGTERM after storing the progress"}},
          "  quokka serve --open                     plays in the desktop's browser\n"
          "  quokka serve --port 8080 --data-dir /tmp/fresh   a new player at http://127.0.0.1:8080/"}},
    };
    return help;
}

std::string CodeLines(const std::vector<Code>& codes) {
    std::string text = "Exit codes:";
    for (const Code& c : codes) {
        char line[160];
        // `%-3d` pads the code to three columns, so the meanings line up whether the code is 1 or
        // 130. A line longer than the buffer is cut at 159 characters, not overrun.
        std::snprintf(line, sizeof line, "\n  %-3d  %s", static_cast<int>(c.code), c.meaning);
        text += line;
    }
    return text;
}

// `%g` drops trailing zeros: 10 reads "10" and 0.5 reads "0.5", where std::to_string would give
// "10.000000".
std::string Shown(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The filter that accepts everything matters: without one, get_subcommands returns just the
// subcommands the parse has met, and Parse needs the full list after a failure.
std::vector<std::string> SubcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

// The separator goes in front of a name once there is text before it, so "run" and "play" give
// "run, play" and an empty list gives an empty text.
std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (auto& n : names)
        text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The command a command line names: its first word that is a subcommand; else the program.
const CLI::App* ChosenCommand(const CLI::App& app, int argc, char** argv) {
    // Reads the raw arguments, not CLI11's parse state, so it also works after a parse that threw
    // part-way. Only direct subcommands are compared: `quokka sim merge part1` gives sim, not
    // merge.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
                if (sub->check_name(argv[i])) return sub;
    return &app;
}

// CLI11 keeps the names without their dashes; they are put back so that the result compares
// directly with words as typed.
std::vector<std::string> OptionNames(const CLI::App& cmd) {
    std::vector<std::string> names;
    for (const CLI::Option* o : cmd.get_options()) {
        for (auto& n : o->get_lnames())
            names.push_back("--" + n);
        for (auto& n : o->get_snames())
            names.push_back("-" + n);
    }
    return names;
}

// Edit distance: the fewest single-character insertions, deletions and replacements that turn a
// into b. One row of the table is kept and overwritten in place. "tme" to "time" costs 1, for the
// inserted i.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    // The row for an empty a: reaching the first j characters of b takes j insertions.
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // `diagonal` holds the previous row's value one column to the left, which the loop has
        // already overwritten in `row`.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite, as it is the next column's diagonal. In the minimum,
            // row[j] + 1 drops a character of a, row[j - 1] + 1 inserts one of b, and the diagonal
            // step is free when the two characters match.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// CLI11 says "The following argument was not expected: --tme"; the player gets the word
// that was wrong and, when there is one, the option meant.
std::string Unexpected(const CLI::App& app, const CLI::App& cmd, int argc, char** argv) {
    // Looks for the first dashed word that `cmd` does not know; an empty result tells Parse to
    // word the error another way.
    const std::vector<std::string> known = OptionNames(cmd);
    // For the program itself the search starts at the first argument. For a command, the words up
    // to and including its name are skipped: in `quokka sim --tme 3` it starts at --tme.
    bool afterCommand = &cmd == &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (!afterCommand) {
            afterCommand = cmd.check_name(word);
            continue;
        }
        // A lone "-" and words without a dash are not options, so they are left for another
        // message.
        if (word.size() < 2 || word[0] != '-') continue;
        // `--tme=10m` is looked up as `--tme`; without a "=", find gives npos and substr takes the
        // whole word.
        const std::string name = word.substr(0, word.find('='));
        if (std::find(known.begin(), known.end(), name) != known.end()) continue;
        std::string line = "unknown option " + name;
        if (std::string meant = Closest(name, known); !meant.empty()) line += "; did you mean " + meant + "?";
        return line;
    }
    return {};
}
// CLI11's own wording where it reads badly ("Could not convert: --sessions = abc").
std::string Reworded(const CLI::App& cmd, const CLI::ParseError& e) {
    // The cases are told apart by exception type and then by marks in CLI11's text. When a mark is
    // absent the function falls through to CLI11's own message, so a change in the library's
    // wording costs style but not the error itself.
    const std::string what = e.what();
    const std::string convert = "Could not convert: ";
    if (dynamic_cast<const CLI::ConversionError*>(&e) && what.rfind(convert, 0) == 0) {
        const std::string rest = what.substr(convert.size());
        const size_t eq = rest.find(" = ");
        // "--sessions = abc" splits into --sessions and abc, the 3 stepping over " = ". For an
        // integer option the result is `--sessions: "abc" is not a whole number`.
        if (eq != std::string::npos) {
            const std::string name = rest.substr(0, eq), value = rest.substr(eq + 3);
            // The lookup gives null, not an exception, for a name the command lacks; the type is
            // then empty and the wording falls back to "a value it takes".
            const CLI::Option* o = cmd.get_option_no_throw(name);
            const std::string type = o ? o->get_type_name() : "";
            // Prefixes are compared because CLI11 appends the descriptions of an option's
            // validators to its type name, as in INT:1..100.
            const char* kind = type.rfind("INT", 0) == 0 || type.rfind("UINT", 0) == 0 ? "a whole number"
                               : type.rfind("FLOAT", 0) == 0                           ? "a number"
                                                                                       : "a value it takes";
            return name + ": \"" + value + "\" is not " + kind;
        }
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        // Keeps the option's name in front of the colon: "--time: 1 required TEXT missing" becomes
        // "--time needs a value".
        const size_t colon = what.find(':');
        if (colon != std::string::npos && what.find("required") != std::string::npos)
            return what.substr(0, colon) + " needs a value";
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
        // CLI11 lists the words last first.
        const size_t colon = what.find(": ");
        if (colon != std::string::npos) {
            std::vector<std::string> words;
            std::string list = what.substr(colon + 2);
            // At the last word find gives npos, which min turns into the list's length, so `at`
            // ends one past it and the loop stops. Inserting at the front turns the order round:
            // "b a" gives `unexpected arguments "a b"`.
            for (size_t at = 0; at <= list.size();) {
                size_t space = std::min(list.find(' ', at), list.size());
                words.insert(words.begin(), list.substr(at, space - at));
                at = space + 1;
            }
            std::string joined;
            for (auto& w : words)
                joined += (joined.empty() ? "" : " ") + w;
            return std::string(words.size() > 1 ? "unexpected arguments" : "unexpected argument") + " \"" +
                   joined + "\"";
        }
    }
    return what;
}
} // namespace

void Describe(CLI::App& app) {
    app.name("quokka");
    // An option then shows the value its bound member has when the option is added, so members
    // must hold their defaults before Declare runs.
    app.option_defaults()->always_capture_default();
    app.set_version_flag("--version", "quokka " + engine::Application::Version(),
                         "print the version and exit");
    app.set_help_all_flag("--help-all", "print this help with every command's options and exit");
    app.footer(std::string("`quokka COMMAND --help` shows a command's options with their defaults, examples "
                           "and exit codes.\n\n") +
               kEnvironment + "\n\n" + CodeLines(AllCodes()));
}

void DescribeCommand(CLI::App& cmd) {
    auto it = Commands().find(cmd.get_name());
    // Called without a name, this removes the flag the command took over from the program.
    cmd.set_help_all_flag(); // every option of a command is in its --help already
    // A command without an entry keeps the footer it already has.
    if (it == Commands().end()) return;
    cmd.footer(std::string("Examples:\n") + it->second.examples + "\n\n" + CodeLines(it->second.codes) +
               "\n\n`quokka --help` lists the environment variables.");
}

const CLI::Validator& Seed() {
    // Built once and shared by reference. The two strings after the check are the description
    // shown in help and the validator's name.
    static const CLI::Validator check(
        [](std::string& value) -> std::string {
            const std::string range = "a whole number from 0 to 18446744073709551615";
            // Digits are checked before parsing, so "-1", "+7" and "1.5" are refused as no seed at
            // all. What passes can then fail by size: 18446744073709551616 is one past the limit.
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
                return "\"" + value + "\" is not a seed; give " + range;
            if (!engine::ParseNumber<uint64_t>(value))
                return value + " is too large for a seed; give " + range;
            return {};
        },
        "0..18446744073709551615", "seed");
    return check;
}

const CLI::Validator& Install() {
    static const CLI::Validator check(
        [](std::string& value) -> std::string {
            const std::string prefix = "campaign:";
            if (value == "organic") return {};
            // rfind at position 0 is a prefix test. "campaign:" alone names no file, so the size
            // test refuses it with the same message.
            if (value.rfind(prefix, 0) != 0 || value.size() == prefix.size())
                return "must be \"organic\" or \"campaign:<file>\", not \"" + value + "\"";
            std::string file = value.substr(prefix.size()), why;
            // A missing file gets its own wording; for another state that is not a regular file,
            // the reason Check put into `why` is passed on.
            engine::FileState state = engine::DataFile::Check(file, &why, engine::Links::Follow);
            if (state == engine::FileState::Missing) return "campaign file not found: " + file;
            if (state != engine::FileState::Regular) return why;
            return {};
        },
        "", "install");
    return check;
}

CLI::Validator Between(double lo, double hi) {
    const std::string range = Shown(lo) + " to " + Shown(hi);
    // The bounds and their text are captured by value, because the validator is used after this
    // call has returned.
    return CLI::Validator(
        [lo, hi, range](std::string& value) -> std::string {
            std::optional<double> v = engine::ParseNumber<double>(value);
            // NaN needs the isfinite test: it compares false with both bounds, so the range check
            // below would let it through.
            if (!v || !std::isfinite(*v)) return "\"" + value + "\" is not a number; give one from " + range;
            if (*v < lo || *v > hi) return value + " is out of range: from " + range;
            return {};
        },
        Shown(lo) + ".." + Shown(hi), "between");
}

CLI::Validator WholeBetween(long long lo, long long hi) {
    const std::string range = std::to_string(lo) + " to " + std::to_string(hi);
    return CLI::Validator(
        [lo, hi, range](std::string& value) -> std::string {
            // Parsed as an integer, not through Between, because a double cannot hold every whole
            // number above 2^53. With bounds 1 and 100, "0" gives "0 is out of range: from 1 to
            // 100".
            std::optional<long long> v = engine::ParseNumber<long long>(value);
            if (!v) return "\"" + value + "\" is not a whole number; give one from " + range;
            if (*v < lo || *v > hi) return value + " is out of range: from " + range;
            return {};
        },
        std::to_string(lo) + ".." + std::to_string(hi), "whole between");
}

std::string Closest(const std::string& word, const std::vector<std::string>& known) {
    std::string best;
    // One more than the largest distance accepted, since the test below is strict. Words of up to
    // 8 characters, dashes included, may be 2 edits away; a word of 12 may be 4.
    size_t bestDistance = std::max<size_t>(2, word.size() / 3) + 1;
    for (const std::string& k : known) {
        const size_t d = Distance(word, k);
        // Strictly smaller, so among equally close names the first in `known` wins.
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

std::optional<ExitCode> Parse(CLI::App& app, int argc, char** argv) {
    try {
        // CLI11 throws for --help and --version too. Success derives from ParseError, so its catch
        // has to stand first, or asking for help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::Success& e) {
        app.exit(e); // --help, --help-all or --version: printed on stdout
        return ExitCode::Done;
    } catch (const CLI::ParseError& e) {
        // The command found here decides the name in front of the message, the help hint and which
        // options count as known.
        const CLI::App& cmd = *ChosenCommand(app, argc, argv);
        const std::string who = &cmd == &app ? "quokka" : "quokka " + cmd.get_name();
        const std::string more =
            &cmd == &app ? "Run `quokka --help` for the commands.\n"
                         : "Run `quokka " + cmd.get_name() + " --help` for its options and examples.\n";
        const std::vector<std::string> names = SubcommandNames(app);
        std::string line;
        // Tested first because without arguments argv[1] is null, and the next branch reads its
        // first character.
        if (argc <= 1) {
            line = "no command given; the commands are: " + Joined(names);
        } else if (&cmd == &app && argv[1][0] != '-') {
            // An unknown first word is most likely a mistyped subcommand.
            line = std::string("unknown command \"") + argv[1] + "\"";
            if (std::string meant = Closest(argv[1], names); !meant.empty())
                line += "; did you mean " + meant + "?";
            line += " The commands are: " + Joined(names);
        } else if (std::string unexpected = dynamic_cast<const CLI::ExtrasError*>(&e)
                                                ? Unexpected(app, cmd, argc, argv)
                                                : std::string();
                   !unexpected.empty()) {
            // Leftover words of a command can hold a mistyped option or just a stray word. The
            // option is named first; with none, the result is empty and Reworded gets the error.
            line = unexpected;
        } else if (&cmd == &app) {
            // The first word starts with a dash and no command was found, so either an option is
            // unknown or the command is missing.
            line = Unexpected(app, cmd, argc, argv);
            if (line.empty()) line = "no command given; the commands are: " + Joined(names);
        } else {
            line = Reworded(cmd, e);
        }
        // Goes to stderr, which leaves stdout to the output of a successful run.
        std::fprintf(stderr, "%s: %s\n%s", who.c_str(), line.c_str(), more.c_str());
        return ExitCode::Usage;
    }
    return std::nullopt;
}

} // namespace quokka::cli
