/*
 * Each call of pickUp looks at setup.json and either leaves it alone or runs one attempt to its
 * end: read, parse, apply, answer, move aside, then update the settings model and the windows. A
 * failed attempt skips the apply but answers and moves the file as well. The size and time kept in
 * handled_ stop the same file from being taken twice in one run of the program.
 */
#include "brief/setup/setup_pick_up.h"

#include "brief/setup/setup_parse.h"
#include "brief/text_files.h"
#include "engine/records_json.h"
#include "model/brain.h"
#include "platform/core/shown_text.h"
#include "platform/defaults/bounded_read.h"
#include "platform/defaults/safe_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

QString SetupPickUp::notUtf8Message() {
    return QStringLiteral("setup.json isn't UTF-8 text. Ask your AI to save it as UTF-8.");
}

QString SetupPickUp::tooLargeMessage() { return QStringLiteral("setup.json is too large (over 1 MiB)."); }

SetupPickUp::SetupPickUp(Brain &brain, const Clock &clock, SetupSettings &settings, AISetup::ApplyTargets targets,
                         Hooks hooks)
    : brain_(brain), clock_(clock), settings_(settings), targets_(std::move(targets)), hooks_(std::move(hooks)) {}

// Has three outcomes: a text, an error to report, or neither, which tells pickUp to leave the file
// for a later call.
SetupPickUp::Read SetupPickUp::read(const QString &path, qint64 size) const {
    if (size > AISetup::maxAnswerBytes) return {std::nullopt, tooLargeMessage()};
    // The limit is given again because the file may have grown since its size was taken.
    const BoundedRead::Result file = BoundedRead::whole(path, AISetup::maxAnswerBytes);
    if (file.status == BoundedRead::Result::Status::tooLarge) return {std::nullopt, tooLargeMessage()};
    if (!file.ok()) return {};
    std::optional<QString> text = ShownText::utf8(file.bytes);  // a character cut at the end is no text
    if (!text) return {std::nullopt, notUtf8Message()};
    return {std::move(*text), {}};
}

// The key is "summary" after a success and "error" after a failure, the two forms the setup prompt
// tells the AI to expect.
void SetupPickUp::writeStatus(bool ok, const QString &key, const QString &text) const {
    QJsonObject status;
    status.insert(QStringLiteral("ok"), ok);
    status.insert(key, text);
    status.insert(QStringLiteral("at"), isoDate(clock_.now()));
    BriefText::writeRegular(QDir(brain_.dir()).filePath(QStringLiteral("setup-status.json")),
                            QJsonDocument(status).toJson(QJsonDocument::Indented));
}

void SetupPickUp::pickUp() {
    const QDir dir(brain_.dir());
    const QString path = dir.filePath(QStringLiteral("setup.json"));
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        // Once the file is gone, a new one is taken even if its size and time equal those of the
        // last.
        handled_.reset();
        return;
    }
    const QDateTime modified = info.lastModified();
    const QDateTime now = clock_.now();
    // A file exactly 2000 ms old still waits. So does one dated in the future, for which the
    // difference is negative.
    if (!modified.isValid() || modified.msecsTo(now) <= 2000) return;
    const Seen seen{info.size(), modified.toUTC()};
    if (handled_ == seen) return;

    const Read r = read(path, info.size());
    // Returns before the file is marked as handled, so the next call tries it again.
    if (!r.text && r.error.isEmpty()) return;
    // Set before the work, because the result of the move below isn't looked at: a file that stays
    // put would otherwise be imported on the next call.
    handled_ = seen;
    const qint64 s = now.toSecsSinceEpoch();

    std::optional<AISetup::Imported> imported;
    QString error = r.error;
    if (r.text) {
        // The guessed location gives the catalog a place to start with; a place named in the
        // answer is looked up further down.
        const AISetup::ParseServices services{Engine::guessedLocation(brain_.cal().zone(), now),
                                              [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }};
        auto result = AISetup::parse(*r.text, services);
        if (auto *ok = std::get_if<AISetup::Imported>(&result))
            imported = std::move(*ok);
        else
            error = std::get<AISetup::ImportError>(result).msg;
    }

    // While "setup.json" is there the attempt is pending: moving it aside
    // ends the attempt, so it comes last, after the apply and the answer.
    // Both may be done again: a program killed before the move imports the
    // same file at its next start and answers again, so that every attempt
    // leaves one moved file and one answer whenever the kill came.
    if (!imported) {
        writeStatus(false, QStringLiteral("error"), error);
        stepDone(Step::answered);
        // QFile::rename doesn't replace an existing file, so an earlier one of the same second is
        // kept.
        QFile::rename(path, dir.filePath(QStringLiteral("setup.failed-%1.json").arg(s)));
        stepDone(Step::movedAside);
        settings_.setImportMsg(QStringLiteral("⚠️ Your AI saved a setup.json I couldn't use: ") + error);
    } else {
        AISetup::apply(*imported, brain_, targets_);
        stepDone(Step::applied);
        writeStatus(true, QStringLiteral("summary"), imported->summary);
        stepDone(Step::answered);
        QFile::rename(path, dir.filePath(QStringLiteral("setup.imported-%1.json").arg(s)));
        stepDone(Step::movedAside);
        // Lets the settings model take up what apply has just written, before the import line and
        // the place are set on it.
        settings_.reload();
        settings_.setImportMsg(QStringLiteral("✅ Your AI saved your setup: ") + imported->summary + QLatin1Char('.'));
        if (imported->place) {
            settings_.setPlace(*imported->place);
            // The context and prompt are written below without waiting for the lookup, and once
            // more when it calls back. The callback holds this object's address, so the object
            // must still exist by then.
            settings_.findPlace(*imported->place, [this] {
                call(hooks_.writeContext);
                call(hooks_.writeMorningPrompt);
            });
        }
    }
    call(hooks_.writeContext);
    call(hooks_.writeMorningPrompt);
    if (brain_.setupDone()) {
        settings_.setTab(4);
        call(hooks_.showSettings);
    } else {
        call(hooks_.showWelcome);
    }
    call(hooks_.settingsChanged);
}
