#pragma once

#include <QString>

#include <functional>

// What the setup import asks of the settings model: its import line, a reload
// of its catalog copy, the place and its search, and the selected tab.
class SetupSettings {
public:
    virtual ~SetupSettings() = default;
    virtual void setImportMsg(const QString &line) = 0;
    virtual void reload() = 0;
    virtual void setPlace(const QString &place) = 0;
    // Looks the place up; `done` runs on the main thread once the search ended.
    virtual void findPlace(const QString &place, std::function<void()> done) = 0;
    virtual void setTab(int tab) = 0;
};

// Stands in until the settings model exists: says each import line once on
// stderr; the place search ends at once, finding nothing.
class StandInSetupSettings final : public SetupSettings {
public:
    void setImportMsg(const QString &line) override;
    void reload() override {}
    void setPlace(const QString &) override {}
    void findPlace(const QString &, std::function<void()> done) override;
    void setTab(int) override {}
};
