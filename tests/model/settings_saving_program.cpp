// A program of its own for the settings saves' tests: it opens the settings
// file at PATH (with a list of 300,000 short strings in it, put there on its
// first start) and saves one change after another until it is killed: "n"
// one more than the file held, then one more... Each n is written to stdout
// once its save has ended.
//   settings_saving_program PATH
#include "platform/stores/json_file_defaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    auto s = JsonFileDefaults::open(QString::fromLocal8Bit(argv[1]), QDateTime::currentDateTimeUtc());
    if (!s) return 1;
    if (!s->contains("words")) {
        QStringList words;
        for (int i = 0; i < 300000; ++i) words << QString::number(100000 + i);
        s->setStringList("words", words);
    }
    for (qint64 n = s->integer("n").valueOr(0) + 1;; ++n) {
        s->setInt("n", n);
        s->flush();
        std::printf("%lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
}
