#include "cli/CommandLine.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/base/DataFile.h"
#include "engine/base/ParseNumber.h"

namespace quokka::cli {

namespace {
const char* kFooter = R"(Environment:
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

Exit codes:
  0  done
  1  usage error (a bad option or value, or play without a terminal)
  2  the data directory cannot be opened or is in use
  3  start-up stopped (broken packaged data)
  4  progress could not be stored)";

std::string SubcommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names += (names.empty() ? "" : ", ") + sub->get_name();
    return names;
}
} // namespace

void Describe(CLI::App& app) {
    app.option_defaults()->always_capture_default();
    app.footer(kFooter);
}

const CLI::Validator& Seed() {
    static const CLI::Validator check(
        [](std::string& value) -> std::string {
            const std::string range = "a whole number from 0 to 18446744073709551615";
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
            if (value.rfind(prefix, 0) != 0 || value.size() == prefix.size())
                return "must be \"organic\" or \"campaign:<file>\", not \"" + value + "\"";
            std::string file = value.substr(prefix.size()), why;
            engine::FileState state = engine::DataFile::Check(file, &why, engine::Links::Follow);
            if (state == engine::FileState::Missing) return "campaign file not found: " + file;
            if (state != engine::FileState::Regular) return why;
            return {};
        },
        "", "install");
    return check;
}

std::optional<ExitCode> Parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        app.exit(e); // prints the help
        return ExitCode::Done;
    } catch (const CLI::CallForAllHelp& e) {
        app.exit(e);
        return ExitCode::Done;
    } catch (const CLI::ParseError& e) {
        if (argc <= 1) {
            std::fprintf(stderr, "quokka: no command given; the commands are: %s\n",
                         SubcommandNames(app).c_str());
            std::fprintf(stderr, "Run with --help for more information.\n");
            return ExitCode::Usage;
        }
        // An unknown first word is most likely a mistyped subcommand.
        if (argc > 1 && argv[1][0] != '-') {
            bool known = false;
            for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
                known = known || sub->check_name(argv[1]);
            if (!known) {
                std::fprintf(stderr, "quokka: unknown command \"%s\"; the commands are: %s\n", argv[1],
                             SubcommandNames(app).c_str());
                std::fprintf(stderr, "Run with --help for more information.\n");
                return ExitCode::Usage;
            }
        }
        std::fprintf(stderr, "quokka: %s\n", e.what());
        std::fprintf(stderr, "Run with --help for more information.\n");
        return ExitCode::Usage;
    }
    return std::nullopt;
}

} // namespace quokka::cli
