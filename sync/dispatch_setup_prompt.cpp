// The prompt that connects the user's own AI to the worker: its addresses, the
// bearer token, the tools it offers and the link fallback.
#include "sync/dispatch_sync.h"

#include "platform/secrets/secret_store.h"

#include <QStringList>

// Builds the setup text in one pass: it settles the worker address, then the bearer token, then
// fills both into a fixed Markdown list and joins it. The call is not a pure read. With no token
// stored it makes one, keeps it in promptToken_ and asks the secret store to save it once ready.
// The address falls back to the default from setup_, so a prompt comes out even before anything is
// configured. The result holds the token in clear text and must be handled as a secret.
QString DispatchSync::buildBYOAISetupPrompt() {
    // Spaces go first, since a space after the last slash would hide it from the loop below. An
    // address ending in two slashes loses both, so the paths added later start with exactly one.
    QString base = byoaiWorkerURL().trimmed();
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    // Checked after the slashes are cut, so a setting of only "/" also gets the default. The
    // default itself is used as it stands and needs to come without a trailing slash.
    if (base.isEmpty()) base = setup_.defaultWorkerURL;
    const QString mcp = base + QStringLiteral("/mcp");
    const QString rest = base + QStringLiteral("/api/v1");

    QString token = byoaiToken();
    if (token.isEmpty()) {
        // One token for every prompt until the store has one: it is stored as
        // soon as the store can say that it holds none.
        if (promptToken_.isEmpty()) {
            // Kept in the member so that a second prompt built before the store answers shows the
            // same token as the first.
            promptToken_ = generateOfflineBYOAIToken();
            // The callback may run after this object is gone, hence the guarded pointer and the
            // token captured by value. It looks again for a stored token because one may have been
            // set in the meantime, and that one must not be overwritten.
            secrets_.whenReady([guard = QPointer<DispatchSync>(this), made = promptToken_] {
                if (guard && guard->byoaiToken().isEmpty()) guard->setByoaiToken(made);
            });
        }
        // Asked afresh, not taken from the empty `token` above: a stored token wins over the made
        // one.
        token = byoaiToken().isEmpty() ? promptToken_ : byoaiToken();
    }

    // Each comma ends one line of the prompt, and an empty QString gives a blank line; pieces
    // joined by + or standing side by side stay on one line. The tool count in the second heading
    // is plain text, so it has to be changed along with the bullets.
    const QStringList lines{
        QStringLiteral("# CONNECT YOUR AI — WRENFIELD + FERNLY OPERATOR CHARTER"),
        QString(),
        QStringLiteral("You are connected to my two real-world apps:"),
        QStringLiteral("1. **Wrenfield (Home Hub):** Pulls me off screens into practical offline breaks & lockouts."),
        QStringLiteral("2. **Fernly (World Map Hub):** Real-world fog-of-war map with built-in golf courses, fishing "
                       "spots, hikes, parks, indie shops, and restaurants (grey until visited, colored once checked "
                       "off). Add personal spots that fit my life + live local events!"),
        QString(),
        QStringLiteral("## 1. LIVE CONNECTION CREDENTIALS"),
        QStringLiteral("- **Remote MCP Server (Streamable HTTP + SSE):** `") + mcp + QStringLiteral("`"),
        QStringLiteral("- **REST API Base URL:** `") + rest + QStringLiteral("`"),
        QStringLiteral("- **Authorization Header:** `Authorization: Bearer ") + token + QStringLiteral("`"),
        QString(),
        QStringLiteral("## 2. 6 TOOLS (MCP & REST)"),
        QStringLiteral("- `get_home_status()` ↔ `GET ") + rest + QStringLiteral("/home/status`"),
        QStringLiteral("- `set_mission_deck(missions[])` ↔ `POST ") + rest +
            QStringLiteral("/home/mission-deck` (`{\"missions\":[{\"id\":\"walk-dog\",\"title\":\"WALK DOG. NO "
                           "PODCAST.\",\"minutes\":20,\"category\":\"outdoors\",\"expires_at\":null}]}`)"),
        QStringLiteral("- `push_nudge(title, body, lock_now)` ↔ `POST ") + rest +
            QStringLiteral("/home/nudge` (`{\"title\":\"STEP OFF GLASS.\",\"body\":\"20m walk "
                           "now.\",\"lock_now\":true}`)"),
        QStringLiteral("- `get_map_context()` ↔ `GET ") + rest + QStringLiteral("/map/context`"),
        QStringLiteral("- `drop_quest_pin(lat, lng, title, hint, expires_at)` ↔ `POST ") + rest +
            QStringLiteral("/map/pins` (`{\"lat\":51.5033,\"lng\":-0.1196,\"title\":\"Riverside Night "
                           "Market\",\"hint\":\"Saturday evening at the old tram depot\","
                           "\"expires_at\":\"2026-06-13T22:00:00Z\"}`)"),
        QStringLiteral("- `award_badge(name, reason)` ↔ `POST ") + rest + QStringLiteral("/map/badges`"),
        QString(),
        QStringLiteral("## 3. TIER 2 FALLBACK: ZERO-SERVER DEEP LINKS"),
        QStringLiteral("If you have no outbound HTTP/MCP access, encode the exact same JSON payload as URL-safe Base64 "
                       "(`+` -> `-`, `/` -> `_`, strip `=`) and output:"),
        QStringLiteral("- `wrenfield://sync?p=<base64url_json>`"),
        QStringLiteral("- `fernly://sync?p=<base64url_json>`"),
        QString(),
        QStringLiteral("## 4. HOW TO STEER EACH APP"),
        QStringLiteral("- **Wrenfield (Home Breaks):** Keep **5–7 short, punchy offline break tasks** under 8 words "
                       "(`\"WALK DOG. NO PODCAST.\"`), and drop skipped items."),
        QStringLiteral("- **Fernly (Personal Context + Live Local Events):** Use natural human titles (no caveman "
                       "rules). Drop **2–4 personal `?` pins** (`expires_at: null`) tailored to my hobbies, buddies, "
                       "family, and tastes, plus search the live web to drop **1–3 real-time local events** near my "
                       "`coarse_area` (**Cars & Coffee, fairs, rodeos, concerts, farmers markets, festivals**) with "
                       "`expires_at` set to when the event ends."),
        QString(),
        QStringLiteral("## 5. KICKOFF NOW"),
        QStringLiteral("Read `get_home_status` and `get_map_context` right now, search for live local events near my "
                       "area this week, and push my Wrenfield mission deck + personal & local-event Fernly pins "
                       "immediately."),
    };
    return lines.join(QLatin1Char('\n'));
}
