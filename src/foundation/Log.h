#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Debug.h"
#include "foundation/LogText.h"
#include "foundation/RecyclerFile.h"

namespace quokka::foundation {

// Leveled log lines to the engine console (with colour markup) and to a ring log
// file in the persistent data directory, plus quick console-only traces.
class Log : public RecyclerFile {
public:
    enum LogLevel { Verbose = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Max = 5 };
    enum LogOutputOption { FileAndConsole = 0, File = 1, Console = 2, None = 3 };

    static constexpr const char* LOG_LEVELS[] = {"V ", "D ", "I ", "W ", "E "};
    static constexpr const char* LOG_COLORS[] = {"", "<color=#1B6DF3>", "<color=#0C7325>", "<color=#F2CC0C>",
                                                 "<color=#B72214>"};
    static inline int OUTPUT_OPTION = FileAndConsole;
    static inline int LOG_LEVEL_LIMIT = Verbose;
    static constexpr const char* DefaultLog = "log.txt";
    static inline bool LOG_ENABLED = true;
    static inline bool LOG_COLOR_ENABLED = true;
    static constexpr const char* LOG_COLOR = "#0C7325";
    static constexpr const char* LOG_COLOR_TAG_START = "<color=#0C7325>";
    static constexpr const char* LOG_COLOR_TAG_END = "</color>";

    // Leveled lines to the default log.
    template <class... A> static void V(const A&... a) { sDefaultFile().v(a...); }
    template <class... A> static void D(const A&... a) { sDefaultFile().d(a...); }
    template <class... A> static void I(const A&... a) { sDefaultFile().i(a...); }
    template <class... A> static void W(const A&... a) { sDefaultFile().w(a...); }
    template <class... A> static void E(const A&... a) { sDefaultFile().e(a...); }

    // Console only: each argument followed by one blank.
    template <class... A> static void print(const A&... a) {
        if (!LOG_ENABLED || !engine::Debug::Listening()) return;
        std::string& sb = QuickBuilder();
        sb.clear();
        ((AppendText(sb, a), sb += ' '), ...);
        ToConsole(Info, sb);
    }
    // Console only, in the log colour: each argument followed by one blank.
    template <class... A> static void printc(const A&... a) {
        if (!LOG_COLOR_ENABLED || !engine::Debug::Listening()) return;
        std::string& sb = QuickBuilder();
        sb = LOG_COLOR_TAG_START;
        ((AppendText(sb, a), sb += ' '), ...);
        sb += LOG_COLOR_TAG_END;
        ToConsole(Info, sb);
    }
    // Console only, in the log colour: each element followed by ",".
    template <class List> static void printlist(const List& list) {
        if (!LOG_COLOR_ENABLED || !engine::Debug::Listening()) return;
        std::string& sb = QuickBuilder();
        sb = LOG_COLOR_TAG_START;
        for (const auto& element : list) {
            AppendText(sb, element);
            sb += ',';
        }
        sb += LOG_COLOR_TAG_END;
        ToConsole(Info, sb);
    }

    // The registered log of that name, or a new one that writes a run start item when it opens.
    // Throws when the name belongs to a plain RecyclerFile.
    static std::shared_ptr<Log> GetLog(const std::string& fileName, int32_t capacity = DEFAULT_CAPACITY);
    static void DeleteLog(const std::string& fileName);
    // "log.txt", made on first use (again after it was closed or deleted).
    static Log& sDefaultFile();

    template <class... A> void v(const A&... a) { LogInternal(Verbose, a...); }
    template <class... A> void d(const A&... a) { LogInternal(Debug, a...); }
    template <class... A> void i(const A&... a) { LogInternal(Info, a...); }
    template <class... A> void w(const A&... a) { LogInternal(Warning, a...); }
    template <class... A> void e(const A&... a) { LogInternal(Error, a...); }

    int outputOption = FileAndConsole;
    bool hideTime = false;
    int logLevelMin = Verbose;
    // An empty value clears the colour; otherwise console lines use "<color=" + value + ">".
    void color(std::string_view value);
    // An empty value clears the tag; otherwise file lines carry "|" + value + "| ".
    void tag(std::string_view value);
    std::string ToString() const override { return "Log"; }

    template <class... A> void LogInternal(int level, const A&... a) {
        if (level < logLevelMin) return;
        bool toFile = outputOption == FileAndConsole || outputOption == File;
        // Console lines are formatted only when someone listens.
        bool toConsole =
            (outputOption == FileAndConsole || outputOption == Console) && engine::Debug::Listening();
        if (toFile) {
            BeginFileLine(level);
            AppendJoined(mSB, a...);
            WriteInternal(mSB);
        }
        if (toConsole) {
            const std::string& colour = mColor.empty() ? std::string(LOG_COLORS[ClampLevel(level)]) : mColor;
            mSB = colour;
            AppendJoined(mSB, a...);
            if (!colour.empty()) mSB += LOG_COLOR_TAG_END;
            ToConsole(level, mSB);
        }
    }

private:
    using RecyclerFile::RecyclerFile;
    static std::string& QuickBuilder();
    static void ToConsole(int level, const std::string& text);
    static int ClampLevel(int level) { return level < Verbose ? Verbose : level > Error ? Error : level; }
    void BeginFileLine(int level);

    std::string mTag;
    std::string mColor;
};

} // namespace quokka::foundation
