#pragma once
// The records that cross the relay. Coded as JSON objects whose keys are the
// field names; dates through MicrowaveISO; an absent optional is left out.
//
// Strict decoding (everything but SyncDirective and SyncAudible): every
// required field present with its type, an optional one missing, null or of
// its type; any violation fails the record. Lenient decoding (SyncDirective,
// SyncAudible): each field on its own, a missing or mistyped one takes its
// default, only the marked ones are required.
//
// Texts from the relay are cut at the door (records/outside_text.h): titles
// and headlines to a title's length, details and notes to a body's; a
// directive or mission whose id is longer than an id may be is dropped.

#include "records/agent_state.h"
#include "ports/relay_client.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The device and app words peers expect of this program.
namespace SyncWire {
inline const QString device = QStringLiteral("wrenfield-mac");
inline const QString app = QStringLiteral("mac");
}  // namespace SyncWire

// One break as shared with the relay. Required on reading: id, startedAt, endsAt.
struct SyncDirective {
    QString id;
    QString kind = QStringLiteral("mission");
    QString headline = QStringLiteral("Break");
    QString subline;
    QString emoji = QStringLiteral("☕");
    std::optional<QString> bucket;
    std::optional<QString> activityID;
    QDateTime startedAt;
    QDateTime endsAt;
    QString source = SyncWire::device;
    std::optional<double> targetLat;
    std::optional<double> targetLon;
    std::optional<bool> completed;
    std::optional<QString> note;
    std::optional<qint64> mess;

    static std::optional<SyncDirective> fromJson(const QJsonValue &v);
    QJsonObject toJson() const;
    bool operator==(const SyncDirective &) const = default;
};

// One mission sent from the phone (an audible). Required on reading: id;
// a missing createdAt takes `decodedAt`.
struct SyncAudible {
    QString id;
    QString emoji = QStringLiteral("✨");
    QString headline;
    QString detail;
    std::optional<QString> bucket;
    QDateTime createdAt;
    std::optional<QDateTime> expiresAt;
    std::optional<double> targetLat;
    std::optional<double> targetLon;
    bool dismissed = false;

    // Not dismissed and not expired at `t` (an expiry equal to `t` has passed).
    bool isLive(const QDateTime &t) const { return !dismissed && (!expiresAt || *expiresAt > t); }

    static std::optional<SyncAudible> fromJson(const QJsonValue &v, const QDateTime &decodedAt);
    QJsonObject toJson() const;
    bool operator==(const SyncAudible &) const = default;
};

// The AI-link settings carried by a full sync.
struct MacBYOAIConfigWire {
    std::optional<bool> enabled;
    std::optional<QString> workerURL;
    std::optional<QString> bearerToken;

    static std::optional<MacBYOAIConfigWire> fromJson(const QJsonValue &v);
    QJsonObject toJson() const;
    bool operator==(const MacBYOAIConfigWire &) const = default;
};

struct MacFocusTodoWire {
    QString id;
    QString title;
    bool isDone = false;
    bool isPinned = false;
    double createdAt = 0;  // seconds since 1970
    std::optional<double> completedAt;

    static std::optional<MacFocusTodoWire> fromJson(const QJsonValue &v);
    QJsonObject toJson() const;
    bool operator==(const MacFocusTodoWire &) const = default;
};

// The morning checklist, today's ticks and the focus to-dos.
struct MacMorningRitualWire {
    double updatedAt = 0;  // seconds since 1970
    std::optional<QStringList> checklist;
    std::optional<QString> checksDay;  // "yyyy-MM-dd"
    std::optional<QList<qint64>> checks;
    std::optional<QList<MacFocusTodoWire>> todos;

    // The change signature: every field but updatedAt, in four pieces joined by
    // U+001D (checklist items by U+001F, ticks by ",", to-do lines by U+001E).
    QString contentSig() const;

    static std::optional<MacMorningRitualWire> fromJson(const QJsonValue &v);
    QJsonObject toJson() const;
    bool operator==(const MacMorningRitualWire &) const = default;
};

// The body of a full sync.
struct SyncPushRequest {
    QString device = SyncWire::device;
    qint64 sinceSeq = 0;
    std::optional<QList<SyncDirective>> directives;
    std::optional<QList<SyncAudible>> audibles;
    std::optional<AgentRunwayState> agentState;
    std::optional<QString> briefTitle;
    std::optional<QString> briefMarkdown;
    std::optional<MacBYOAIConfigWire> byoaiConfig;
    std::optional<MacMorningRitualWire> morningRitual;

    QJsonObject toJson() const;
};

// The reply to a full sync. The directives and audibles are read element by
// element: an element that doesn't decode is dropped (and counted), so one bad
// element never holds back the rest.
struct SyncPullResponse {
    bool ok = false;
    std::optional<qint64> seq;
    std::optional<QList<SyncDirective>> directives;
    std::optional<QList<SyncAudible>> audibles;
    std::optional<MacBYOAIConfigWire> byoaiConfig;
    std::optional<MacMorningRitualWire> morningRitual;
    int droppedElements = 0;

    static std::optional<SyncPullResponse> fromJson(const QByteArray &body, const QDateTime &decodedAt);
};

struct SyncHeadResponse {
    bool ok = false;
    qint64 seq = 0;
    static std::optional<SyncHeadResponse> fromJson(const QByteArray &body);
};

// The body of a phone push.
QJsonObject phonePushRequestJson(const PhonePushAlert &alert);

size_t qHash(const SyncDirective &d, size_t seed = 0);
size_t qHash(const SyncAudible &a, size_t seed = 0);
