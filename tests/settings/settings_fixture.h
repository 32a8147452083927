#pragma once

// A settings model over a day model on a temporary app folder, with an
// in-memory clipboard, a scripted place search and a count of `changed` runs.

#include "engine/records_json.h"
#include "fake_clipboard.h"
#include "platform/places/place_search.h"
#include "settings/settings_model.h"
#include "tests/brief/brief_day.h"

#include <QList>
#include <QStringList>

#include <memory>

// Answers each search at once with `answer`, and notes the query.
class ScriptedPlaceSearch final : public PlaceSearch {
public:
    void search(const QString &query, std::function<void(PlaceAnswer)> done) override {
        queries << query;
        done(answer);
    }
    PlaceAnswer answer;
    QStringList queries;
};

struct SettingsRig {
    // `setupDone` as stored before the model is made.
    explicit SettingsRig(bool setupDone = true) { day.defaults.setBool("setupDone", setupDone); }

    SettingsModel &make(PlaceSearch *search = nullptr) {
        SettingsModelServices services{clipboard, search ? *search : places, {}, {}, [] {
                                           return QStringLiteral("ABCDEF12-3456-7890-ABCD-EF1234567890");
                                       }};
        services.parse = [] {
            return AISetup::ParseServices{Engine::LatLon{52.5, 13.4}, [] { return QStringLiteral("0000AAAA"); }};
        };
        model = std::make_unique<SettingsModel>(*day.brain, std::move(services), [this] { ++changed; });
        return *model;
    }
    Catalog onDisk() const { return decodeCatalog(day.read("activities.json")).value_or(Catalog{}); }

    BriefDay day;
    FakeClipboard clipboard;
    ScriptedPlaceSearch places;
    int changed = 0;
    std::unique_ptr<SettingsModel> model;
};
