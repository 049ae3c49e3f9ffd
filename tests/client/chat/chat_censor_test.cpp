/*
 * Checks the chat filter in three steps: whole lines hidden or kept under invented terms, the
 * folding of text to plain Latin letters, and the shipped term list against everyday talk. The
 * term list is shared by all callers of ChatCensor, so the fixture sets it before each of its
 * tests and empties it afterwards. Setting an empty list brings the shipped one back, which the
 * last test relies on.
 */
#include "client/chat_censor.h"

#include "support/test_util.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Invented terms stand in for the shipped list, so no test holds a real one.
class CensorTerms : public ::testing::Test {
protected:
  void SetUp() override { ChatCensor::set_terms_for_test({QStringLiteral("zorbat"), QStringLiteral("кварг")}); }
  void TearDown() override { ChatCensor::set_terms_for_test({}); }
};

// Matching works on folded text and tolerates repeated letters. "z0rb47" folds to "zorbat" through
// 0 to o, 4 to a and 7 to t, while "hazorbats" is caught because a term may sit inside a longer
// word.
TEST_F(CensorTerms, DisguisedSpellingsHideTheWholeLine) {
  const QStringList hidden = {
      QStringLiteral("zorbat"),
      QStringLiteral("well ZORBAT to you"),
      QStringLiteral("Z.o.r.r.b.@.t!"),
      QStringLiteral("zor bat"),
      QString::fromUtf8("zor\u200Bbat"),
      QString::fromUtf8("z\uFEFFo\u202Erbat"),
      QStringLiteral("z0rb47"),
      QStringLiteral("zzzooorrrbbbaaattt"),
      QStringLiteral("hazorbats everywhere"),
      QString::fromUtf8("zοrbаt"),         // Greek omicron, Cyrillic a
      QString::fromUtf8("žörbát"),         // marks
      QString::fromUtf8("КВАРГ"),          // Cyrillic capitals
      QStringLiteral("k v a r g"),         // the Cyrillic term in Latin letters
  };
  for (const QString& line : hidden) {
    EXPECT_TRUE(ChatCensor::matches_hard_term(line)) << line.toStdString();
    EXPECT_EQ(ChatCensor::sanitize(line), QStringLiteral("[message hidden]")) << line.toStdString();
  }
}

// The placeholder itself passes unchanged, so filtering a line twice gives the same text as
// filtering it once.
TEST_F(CensorTerms, InnocentLinesPassUnchanged) {
  const QStringList kept = {
      QString(), QStringLiteral("!!! ..."), QStringLiteral("   "), QStringLiteral("[message hidden]"),
      QStringLiteral("zor and bat"), QStringLiteral("zorba is here"), QStringLiteral("hello there"),
  };
  for (const QString& line : kept) EXPECT_EQ(ChatCensor::sanitize(line), line) << line.toStdString();
  EXPECT_EQ(ChatCensor::sanitize(QStringLiteral("zorbat"), QStringLiteral("***")), QStringLiteral("***"));
}

// Folding spells Cyrillic by sound (щ gives "sch", ъ gives nothing) but Greek by shape (Θ gives
// "o", Η gives "n"). Repeated letters stay, as the "ll" of "helloworld" shows, and characters with
// no Latin counterpart vanish, so the result can be empty.
TEST(CensorFold, ReducesTextToLatinLetters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"жаба", "zhaba"},
      {"zhaba", "zhaba"},
      {"Щука съела ЁЖИКА", "schukaselaezhika"},
      {"ΑΘΗΝΑ", "aonva"},
      {"Łódź", "lodz"},
      {"0123456789@$!|+", "oizeasgtbgasilt"},
      {"a\u200Bb\u2064c", "abc"},
      {"hello, world?", "helloworld"},
      {"中文 ٣ ß", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChatCensor::fold(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
  }
}

// The shipped list: the counts the filter is built for, and ordinary talk in
// every language of the chat left alone.
TEST(CensorShippedList, ShapeAndEverydayLines) {
  ChatCensor::set_terms_for_test({});
  const QStringList terms = ChatCensor::hard_terms();
  int latin = 0, cyrillic = 0, marked = 0;
  for (const QString& term : terms) {
    EXPECT_TRUE(term.size() >= 3 && term.size() <= 10) << term.toStdString();
    EXPECT_EQ(term, term.toLower()) << term.toStdString();
    EXPECT_FALSE(ChatCensor::fold(term).isEmpty()) << term.toStdString();
    bool all_latin = true, all_cyrillic = true;
    for (QChar c : term) {
      all_latin = all_latin && c >= QLatin1Char('a') && c <= QLatin1Char('z');
      // The letter ё (0x0451) lies outside the а to я range and needs its own test.
      all_cyrillic = all_cyrillic && ((c.unicode() >= 0x0430 && c.unicode() <= 0x044F) || c.unicode() == 0x0451);
    }
    latin += all_latin;
    cyrillic += all_cyrillic;
    // Terms in neither plain alphabet, such as accented ones, are counted here, so the three
    // counts add up to the total: 44 + 22 + 2 = 68.
    marked += !all_latin && !all_cyrillic;
    // Each term, as typed, is caught.
    EXPECT_TRUE(ChatCensor::matches_hard_term(term)) << term.toStdString();
  }
  EXPECT_EQ(terms.size(), 68);
  QStringList unique = terms;
  EXPECT_EQ(unique.removeDuplicates(), 0);
  EXPECT_EQ(latin, 44);
  EXPECT_EQ(cyrillic, 22);
  EXPECT_EQ(marked, 2);

  QFile file(zvtest::fixture(QStringLiteral("chat/everyday_lines.txt")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  int checked = 0;
  for (const QString& raw : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    ++checked;
    // The folded form is printed on failure because that is the text in which a term was found.
    EXPECT_EQ(ChatCensor::sanitize(line), line) << line.toStdString() << " -> " << ChatCensor::fold(line).toStdString();
  }
  // Without a lower limit, a fixture with nothing but blanks and # lines would pass unchecked.
  EXPECT_GE(checked, 28);
}

}  // namespace
