#pragma once

#include <QString>

// Named short sounds ("Glass", "Ping", "Tink", "Hero", "Purr", "Funk").
class Sounds {
public:
    virtual ~Sounds() = default;
    // Plays the named sound; with restart, a running instance of it is stopped
    // and started again from the beginning. An unknown name plays nothing.
    virtual void play(const QString &name, bool restart) = 0;
};
