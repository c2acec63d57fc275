#pragma once
// The placeholders of rule criteria, declared once for the rule runner and its checks.
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kiv/KIVExport.h"
#include "platform/LiteralFilling.h"

namespace kiv {

class KIV_EXPORT RulePlaceholders {
    struct Bound;  // a text's bound form

  public:
    // The URL of the desktop panel ("iMIS4.LBR"); a web front end gives the page's URL.
    static const QString& desktopUrl();
    // desktopUrl() as a string literal.
    static const QString& desktopUrlLiteral();

    // The placeholders' names, in the order they are tried at each place of a criteria text;
    // they match without regard to letter case, wherever they stand (also inside a string or a
    // comment).
    static std::vector<QStringView> names();

    // A rule's criteria with its placeholders filled (see plat::LiteralFilling): the record ID,
    // the user and the URL, already written as string literals. Names match without regard to
    // letter case.
    static QString fill(QStringView criteria, const QString& qId, const QString& qUser,
                        const QString& qUrl = desktopUrlLiteral());

    // The values of one record's run: as text (bound) and as string literals (filled in).
    struct Record {
        QString id, user, url;
        QString qId, qUser, qUrl;
    };
    // A rule's statement for one record with the placeholders that stand alone in code bound:
    // each is a "?" in the text, its value the text the literal would have held (see
    // plat::db::BindablePlaces); every other placeholder is filled in as fill() does.
    struct Statement {
        QString text;
        std::vector<QString> values;  // in the order of the markers; empty: nothing bound
    };
    static Statement bind(QStringView criteria, const Record& record);
    // Each placeholder of the criteria in order, with what a run does with it, as the test
    // bench shows it: "Line 2: {id} bound as a parameter", "Line 3: @user filled as text:
    // inside a string". With binding off, every placeholder is filled as text.
    static QStringList describe(QStringView criteria, bool binding);

    // fill() for the rules of one run after another: each criteria text is read once and kept
    // while the runs go on using it; a text that the last run did not use is dropped.
    class KIV_EXPORT Texts {
      public:
        // Starts a run: drops the texts that the run before did not use.
        void startRun();
        // As RulePlaceholders::fill.
        QString fill(const QString& criteria, const QString& qId, const QString& qUser,
                     const QString& qUrl = desktopUrlLiteral());
        // As RulePlaceholders::bind, into `out` (whose memory is used again).
        void bind(const QString& criteria, const Record& record, Statement& out);
        size_t kept() const { return texts_.size(); }

      private:
        struct Kept {
            // Each made when the text is first filled or bound: a run does one or the other.
            std::optional<plat::LiteralFilling::Template> form;
            std::shared_ptr<Bound> bound;
            unsigned lastRun;
            // The text filled last and the values it was filled with: a refresh of the same
            // record shares it instead of filling it again.
            QString filled, qId, qUser, qUrl;
        };
        using Map = std::unordered_map<QString, Kept>;
        Map texts_;
        unsigned run_ = 0;
        size_t used_ = 0;  // texts the current run asked for (each once)
        // The texts in the order the last run and this one asked for them: a run that asks
        // in the same order as the one before finds each text without hashing it.
        std::vector<Map::value_type*> expected_, asked_;
        // The kept entry of `criteria`, counted as used by this run.
        Kept& find(const QString& criteria);
    };
};

}  // namespace kiv
