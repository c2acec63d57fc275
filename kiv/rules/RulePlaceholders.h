#pragma once
// The placeholders of rule criteria, declared once for the rule runner and its checks.
#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <unordered_map>
#include <vector>

#include "kiv/KIVExport.h"
#include "platform/LiteralFilling.h"

namespace kiv {

class KIV_EXPORT RulePlaceholders {
  public:
    // The URL of the desktop panel ("iMIS4.LBR"); a web front end gives the page's URL.
    static const QString& desktopUrl();
    // desktopUrl() as a string literal.
    static const QString& desktopUrlLiteral();

    // A rule's criteria with its placeholders filled (see plat::LiteralFilling): the record ID,
    // the user and the URL, already written as string literals. Names match without regard to
    // letter case.
    static QString fill(QStringView criteria, const QString& qId, const QString& qUser,
                        const QString& qUrl = desktopUrlLiteral());

    // fill() for the rules of one run after another: each criteria text is read once and kept
    // while the runs go on using it; a text that the last run did not use is dropped.
    class KIV_EXPORT Texts {
      public:
        // Starts a run: drops the texts that the run before did not use.
        void startRun();
        // As RulePlaceholders::fill.
        QString fill(const QString& criteria, const QString& qId, const QString& qUser,
                     const QString& qUrl = desktopUrlLiteral());
        size_t kept() const { return texts_.size(); }

      private:
        struct Kept {
            plat::LiteralFilling::Template form;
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
    };
};

}  // namespace kiv
