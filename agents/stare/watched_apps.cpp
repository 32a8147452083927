/*
 * Decides whether an application identifier belongs to a program where agents are watched. The
 * identifier is lower-cased once and then compared with four tables: prefixes, exact names, more
 * prefixes, and words found anywhere in it. The first match answers yes, so the order of the
 * tables affects the speed but not the result. New entries have to be written in lower case, or
 * they can't match.
 */
#include "agents/stare/microwave_state_machine.h"

#include <array>
#include <string_view>

namespace {

// macOS bundle-identifier prefixes, checked in this order.
constexpr std::string_view kBundlePrefixes[] = {
    "com.googlecode.iterm2",
    "com.apple.terminal",
    "com.mitchellh.ghostty",
    "dev.warp.warp-stable",
    "net.kovidgoyal.kitty",
    "io.alacritty",
    "co.zeit.hyper",
    "com.todesktop.",
    "com.microsoft.vscode",
    "com.exafunction.windsurf",
    "dev.zed.zed",
    "com.jetbrains.",
    "com.apple.dt.xcode",
    "com.sublimetext.",
    "com.google.antigravity",
    "com.anthropic.claude",
    "com.openai.chat",
    "com.google.chrome",
    "com.apple.safari",
    "company.thebrowser.browser",
    "org.mozilla.firefox",
    "com.brave.browser",
    "com.microsoft.edgemac",
    "app.zen-browser.zen",
};

// The same kinds of programs on Linux, by the lower-cased class of their
// WM_CLASS or, when a window has none, their executable's name.
constexpr std::string_view kLinuxIds[] = {
    // terminals
    "gnome-terminal",
    "gnome-terminal-server",
    "org.gnome.terminal",
    "org.gnome.console",
    "kgx",
    "org.gnome.ptyxis",
    "ptyxis",
    "konsole",
    "org.kde.konsole",
    "kitty",
    "alacritty",
    "org.wezfurlong.wezterm",
    "wezterm",
    "wezterm-gui",
    "foot",
    "footclient",
    "xterm",
    "uxterm",
    "urxvt",
    "tilix",
    "com.gexperts.tilix",
    "terminator",
    "xfce4-terminal",
    "lxterminal",
    "mate-terminal",
    "qterminal",
    "hyper",
    "warp",
    "dev.warp.warp",
    "tabby",
    // editors
    "code",
    "code-oss",
    "vscodium",
    "codium",
    "zed",
    "zed-editor",
    "zeditor",
    "sublime_text",
    "sublime-text",
    // agent apps
    "chatgpt",
    // browsers
    "google-chrome",
    "google-chrome-stable",
    "chrome",
    "chromium",
    "chromium-browser",
    "firefox",
    "firefox-esr",
    "brave-browser",
    "brave",
    "microsoft-edge",
    "microsoft-edge-stable",
    "msedge",
    "zen",
    "zen-browser",
    "zen-alpha",
    "zen-beta",
};

// Linux identifier prefixes (every JetBrains IDE is "jetbrains-<product>").
constexpr std::string_view kLinuxPrefixes[] = {"jetbrains-"};

// Matched anywhere in the identifier, which makes this the loosest table: a short or common word
// added here would also catch unrelated programs.
constexpr std::string_view kWords[] = {"antigravity", "cursor", "vscode", "claude", "ghostty", "iterm", "windsurf"};

// Wraps the table entry without copying it, which works because the literals live as long as the
// program. Entries should stay plain ASCII.
QLatin1StringView latin1(std::string_view s) { return QLatin1StringView(s.data(), qsizetype(s.size())); }

}  // namespace

bool MicrowaveStateMachine::isWatchedApp(const std::optional<QString> &bundleID) {
    if (!bundleID) return false;
    // Makes the spelling irrelevant: "com.microsoft.VSCode" matches the entry
    // "com.microsoft.vscode".
    const QString id = bundleID->toLower();
    if (id.isEmpty()) return false;
    // A prefix also covers the variants of a program: "com.jetbrains." matches whatever product
    // name follows it.
    for (std::string_view p : kBundlePrefixes)
        if (id.startsWith(latin1(p))) return true;
    // Compared as a whole because many of these names are short: as a prefix, "code" would also
    // take in "codeblocks".
    for (std::string_view l : kLinuxIds)
        if (id == latin1(l)) return true;
    for (std::string_view p : kLinuxPrefixes)
        if (id.startsWith(latin1(p))) return true;
    // Catches names the tables above lack, such as a plain "cursor" or "claude".
    for (std::string_view w : kWords)
        if (id.contains(latin1(w))) return true;
    return false;
}
