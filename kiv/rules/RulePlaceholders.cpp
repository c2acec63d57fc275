#include "RulePlaceholders.h"

#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>

#include "platform/db/BindablePlaces.h"

namespace kiv {
namespace {

using plat::LiteralFilling;
using plat::db::BindablePlaces;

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

// The text a placeholder gives when it is bound.
const QString& boundValue(RuleValue value, const RulePlaceholders::Record& record) {
    return value == kId ? record.id : value == kUser ? record.user : record.url;
}

// Where a placeholder stands that is not in code, for the test bench.
QString standingText(const LiteralFilling::Place& place) {
    using Context = LiteralFilling::Standing::Context;
    const Context e = place.embedded.context, s = place.server.context;
    if (e != s) return QStringLiteral("filled as text: where the engines read the text differently");
    if (e == Context::String) return QStringLiteral("filled as text: inside a string");
    if (e == Context::QuotedName) return QStringLiteral("filled as text: inside a quoted name");
    return QStringLiteral("filled as text: inside a comment");
}

// How each placeholder of a text is treated when the text is bound.
struct Reading {
    std::vector<LiteralFilling::Place> places;
    std::vector<std::optional<BindablePlaces::Reason>> reasons;  // none: not in code
};

Reading read(QStringView criteria) {
    Reading r;
    r.places = LiteralFilling::places(criteria, ruleNames());
    std::vector<BindablePlaces::Span> spans;
    for (const LiteralFilling::Place& p : r.places)
        if (p.inCode())
            spans.push_back({p.at, kRulePlaceholders[static_cast<size_t>(p.placeholder)].name.size()});
    const std::vector<BindablePlaces::Reason> decided = BindablePlaces::decide(criteria, spans);
    size_t k = 0;
    for (const LiteralFilling::Place& p : r.places)
        r.reasons.push_back(p.inCode() ? std::optional(decided[k++]) : std::nullopt);
    return r;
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

std::vector<QStringView> RulePlaceholders::names() {
    std::vector<QStringView> out;
    out.reserve(std::size(kRulePlaceholders));
    for (const RulePlaceholder& p : kRulePlaceholders) out.push_back(p.name);
    return out;
}

QString RulePlaceholders::fill(QStringView criteria, const QString& qId, const QString& qUser,
                               const QString& qUrl) {
    return LiteralFilling::fill(criteria, rulePlaceholders(qId, qUser, qUrl));
}

// A text's bound form: the text with a "?" for each bound placeholder, and the values they take.
struct RulePlaceholders::Bound {
    LiteralFilling::Template form;  // the rest of the placeholders, filled in
    std::vector<RuleValue> values;
    // The statement filled last and the literals it was filled with.
    QString filled, qId, qUser, qUrl;

    explicit Bound(QStringView criteria) {
        const Reading r = read(criteria);
        QString text;
        text.reserve(criteria.size());
        qsizetype copied = 0;
        for (size_t k = 0; k < r.places.size(); ++k) {
            if (r.reasons[k] != BindablePlaces::Reason::Bound) continue;
            const LiteralFilling::Place& p = r.places[k];
            const RulePlaceholder& name = kRulePlaceholders[static_cast<size_t>(p.placeholder)];
            text += criteria.mid(copied, p.at - copied);
            text += QLatin1Char('?');
            copied = p.at + name.name.size();
            values.push_back(name.value);
        }
        text += criteria.mid(copied);
        // A "?" in place of a name in code changes neither where the readers stand nor what
        // the rest of the text holds: with every placeholder bound, none is left to find.
        form = values.size() == r.places.size() ? LiteralFilling::Template::plain(std::move(text))
                                                : LiteralFilling::Template(text, ruleNames());
    }
};

RulePlaceholders::Statement RulePlaceholders::bind(QStringView criteria, const Record& record) {
    Bound bound(criteria);
    Statement out;
    out.text = bound.form.fill(ruleValues(record.qId, record.qUser, record.qUrl));
    for (RuleValue v : bound.values) out.values.push_back(boundValue(v, record));
    return out;
}

QStringList RulePlaceholders::describe(QStringView criteria, bool binding) {
    const Reading r = read(criteria);
    QStringList out;
    for (size_t k = 0; k < r.places.size(); ++k) {
        const LiteralFilling::Place& p = r.places[k];
        const QStringView name = kRulePlaceholders[static_cast<size_t>(p.placeholder)].name;
        const QString what = !binding       ? QStringLiteral("filled as text: binding is off")
                             : r.reasons[k] ? BindablePlaces::describe(*r.reasons[k])
                                            : standingText(p);
        out << QStringLiteral("Line %1: %2 %3")
                   .arg(criteria.left(p.at).count(QLatin1Char('\n')) + 1)
                   .arg(criteria.mid(p.at, name.size()).toString(), what);
    }
    return out;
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

RulePlaceholders::Texts::Kept& RulePlaceholders::Texts::find(const QString& criteria) {
    const size_t at = asked_.size();
    Map::value_type* text = nullptr;
    if (at < expected_.size() && sameText(expected_[at]->first, criteria)) {
        text = expected_[at];
    } else {
        auto it = texts_.find(criteria);
        if (it == texts_.end())
            // Not asked yet in this run: counted below.
            it = texts_.emplace(criteria, Kept{std::nullopt, nullptr, run_ - 1, {}, {}, {}, {}})
                     .first;
        text = &*it;
    }
    asked_.push_back(text);
    Kept& kept = text->second;
    if (kept.lastRun != run_) {
        kept.lastRun = run_;
        ++used_;
    }
    return kept;
}

QString RulePlaceholders::Texts::fill(const QString& criteria, const QString& qId,
                                      const QString& qUser, const QString& qUrl) {
    Kept& kept = find(criteria);
    if (!kept.form) kept.form.emplace(criteria, ruleNames());
    if (kept.filled.isNull() || !sameText(kept.qId, qId) || !sameText(kept.qUser, qUser) ||
        !sameText(kept.qUrl, qUrl)) {
        kept.filled = kept.form->fill(ruleValues(qId, qUser, qUrl));
        kept.qId = qId;
        kept.qUser = qUser;
        kept.qUrl = qUrl;
    }
    return kept.filled;
}

void RulePlaceholders::Texts::bind(const QString& criteria, const Record& record,
                                   Statement& out) {
    Kept& kept = find(criteria);
    if (!kept.bound) kept.bound = std::make_shared<Bound>(criteria);
    Bound& bound = *kept.bound;
    // The text is the same for every record unless a placeholder is filled in.
    if (bound.filled.isNull() ||
        (bound.form.hasPlaceholders() &&
         (!sameText(bound.qId, record.qId) || !sameText(bound.qUser, record.qUser) ||
          !sameText(bound.qUrl, record.qUrl)))) {
        bound.filled = bound.form.fill(ruleValues(record.qId, record.qUser, record.qUrl));
        bound.qId = record.qId;
        bound.qUser = record.qUser;
        bound.qUrl = record.qUrl;
    }
    out.text = bound.filled;
    out.values.resize(bound.values.size());
    for (size_t k = 0; k < bound.values.size(); ++k)
        out.values[k] = boundValue(bound.values[k], record);
}

}  // namespace kiv
