/*
 * Checks that a secret inside a message is replaced by eight asterisks, whatever its own length,
 * where it is not part of a longer word.
 */
#include "platform/SecretMask.h"

#include <gtest/gtest.h>

namespace {

TEST(SecretMask, HidesTheSecretWhereItStandsAlone) {
    // An empty secret changes nothing. In "xs3cr'etx" letters touch the secret on both sides, so
    // the text is kept.
    struct {
        const char* text;
        const char* secret;
        const char* expected;
    } cases[] = {
        {"PWD=Hunter2;UID=sa", "Hunter2", "PWD=********;UID=sa"},
        {"Hunter2 and again Hunter2", "Hunter2", "******** and again ********"},
        {"no such table: nowhere", "e", "no such table: nowhere"},  // inside words: kept
        {"password e refused", "e", "password ******** refused"},
        {"Password='p;w' refused", "'p;w'", "Password=******** refused"},  // not a word at its ends
        {"xs3cr'etx", "s3cr'et", "xs3cr'etx"},
        {"nothing to hide", "", "nothing to hide"},
        {"ab ab", "ab", "******** ********"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::SecretMask::hide(QString::fromUtf8(c.text), QString::fromUtf8(c.secret)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

}  // namespace
