#include "RulePlaceholders.h"

#include <array>
#include <cstring>
#include <iterator>

namespace kiv {
namespace {

using plat::LiteralFilling;

// The rule placeholders, in the order they are tried at each place; no one is a prefix of
// another there. Each stands for the record ID, the user or the desktop's URL.
enum RuleValue { kId, kUser, kUrl };
struct RulePlaceholder {
    QStringView name;
    RuleValue value;
};
constexpr RulePlaceholder kRulePlaceholders[] = {
    {u"{id}", kId},  {u"{user}", kUser}, {u"@psId", kId},
    {u"@id", kId},   {u"@user", kUser},  {u"@sUserName", kUser},
    {u"@URL", kUrl}, {u"@sURL", kUrl},   {u"@psURL", kUrl}};

// The literal a placeholder stands for in one run.
const QString* valueOf(RuleValue value, const QString& qId, const QString& qUser,
                       const QString& qUrl) {
    return value == kId ? &qId : value == kUser ? &qUser : &qUrl;
}

// The placeholders with the values of one run.
std::vector<LiteralFilling::Placeholder> rulePlaceholders(const QString& qId, const QString& qUser,
                                                          const QString& qUrl) {
    std::vector<LiteralFilling::Placeholder> out;
    out.reserve(std::size(kRulePlaceholders));
    for (const RulePlaceholder& p : kRulePlaceholders)
        out.push_back({p.name, valueOf(p.value, qId, qUser, qUrl)});
    return out;
}

// Only their names matter for reading a text.
const std::vector<LiteralFilling::Placeholder>& ruleNames() {
    static const QString none;
    static const std::vector<LiteralFilling::Placeholder> names =
        rulePlaceholders(none, none, none);
    return names;
}

std::array<const QString*, std::size(kRulePlaceholders)> ruleValues(const QString& qId,
                                                                    const QString& qUser,
                                                                    const QString& qUrl) {
    std::array<const QString*, std::size(kRulePlaceholders)> out{};
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = valueOf(kRulePlaceholders[k].value, qId, qUser, qUrl);
    return out;
}

// Equal texts; the rule list's texts are shared from one run to the next, so most often the
// same text, which needs no comparing.
bool sameText(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    return a.constData() == b.constData() ||
           std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()) * 2) == 0;
}

}  // namespace

const QString& RulePlaceholders::desktopUrl() {
    static const QString url = QStringLiteral("iMIS4.LBR");
    return url;
}

const QString& RulePlaceholders::desktopUrlLiteral() {
    static const QString qUrl = LiteralFilling::literal(desktopUrl());
    return qUrl;
}

QString RulePlaceholders::fill(QStringView criteria, const QString& qId, const QString& qUser,
                               const QString& qUrl) {
    return LiteralFilling::fill(criteria, rulePlaceholders(qId, qUser, qUrl));
}

void RulePlaceholders::Texts::startRun() {
    // A run that asked for every text kept leaves nothing to drop (and thousands of texts
    // need not be walked).
    if (used_ != texts_.size())
        for (auto it = texts_.begin(); it != texts_.end();)
            it = it->second.lastRun == run_ ? std::next(it) : texts_.erase(it);
    used_ = 0;
    ++run_;
    expected_.swap(asked_);
    asked_.clear();
}

QString RulePlaceholders::Texts::fill(const QString& criteria, const QString& qId,
                                      const QString& qUser, const QString& qUrl) {
    const size_t at = asked_.size();
    Map::value_type* text = nullptr;
    if (at < expected_.size() && sameText(expected_[at]->first, criteria)) {
        text = expected_[at];
    } else {
        auto it = texts_.find(criteria);
        if (it == texts_.end())
            // Not asked yet in this run: counted below.
            it = texts_
                     .emplace(criteria, Kept{LiteralFilling::Template(criteria, ruleNames()),
                                             run_ - 1,
                                             {},
                                             {},
                                             {},
                                             {}})
                     .first;
        text = &*it;
    }
    asked_.push_back(text);
    Kept& kept = text->second;
    if (kept.lastRun != run_) {
        kept.lastRun = run_;
        ++used_;
    }
    if (kept.filled.isNull() || !sameText(kept.qId, qId) || !sameText(kept.qUser, qUser) ||
        !sameText(kept.qUrl, qUrl)) {
        kept.filled = kept.form.fill(ruleValues(qId, qUser, qUrl));
        kept.qId = qId;
        kept.qUser = qUser;
        kept.qUrl = qUrl;
    }
    return kept.filled;
}

}  // namespace kiv
