#include "RulePlaceholders.h"

#include "platform/LiteralFilling.h"

namespace kiv {

QString RulePlaceholders::fill(QStringView criteria, const QString& qId, const QString& qUser) {
    static const QString qUrl = QStringLiteral("'iMIS4.LBR'");
    // In the order they are tried at each place; no placeholder is a prefix of another there.
    return plat::LiteralFilling::fill(criteria, {{u"{id}", &qId},
                                                 {u"{user}", &qUser},
                                                 {u"@psId", &qId},
                                                 {u"@id", &qId},
                                                 {u"@user", &qUser},
                                                 {u"@sUserName", &qUser},
                                                 {u"@URL", &qUrl},
                                                 {u"@sURL", &qUrl},
                                                 {u"@psURL", &qUrl}});
}

}  // namespace kiv
