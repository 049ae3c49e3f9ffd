/*
 * Checks that TextPool hands out one stored copy for equal texts, keeps null and empty texts
 * apart, and empties itself when a bounded pool is full. Storage is compared through constData(),
 * since == on QString sees only the characters.
 */
#include "world/text_pool.h"

#include <gtest/gtest.h>

// Equal texts come back as one storage of the pool's own, never the caller's,
// and empty or null texts come back as they were.
TEST(TextPool, EqualTextsShareOneStorageApartFromTheirSource) {
  TextPool pool;
  const QString read_a = QString::fromUtf8("Granite");
  const QString read_b = QString::fromUtf8("Granite");
  const QString a = pool.intern(read_a);
  const QString b = pool.intern(read_b);
  EXPECT_EQ(a, "Granite");
  EXPECT_EQ(a.constData(), b.constData());
  EXPECT_NE(a.constData(), read_a.constData());
  EXPECT_NE(b.constData(), read_b.constData());
  EXPECT_EQ(pool.size(), 1);

  struct Case {
    QString text;
    bool null;
  };
  // A null QString is also empty, but a missing text and a blank one must stay distinguishable
  // after interning or detaching.
  for (const Case& c : {Case{QString(), true}, Case{QString::fromUtf8(""), false}}) {
    EXPECT_EQ(pool.intern(c.text).isNull(), c.null);
    EXPECT_TRUE(pool.intern(c.text).isEmpty());
    EXPECT_EQ(TextPool::detached(c.text).isNull(), c.null);
  }
  EXPECT_EQ(pool.size(), 1) << "empty texts take no place";

  const QString once = QString::fromUtf8("b17");
  const QString copy = TextPool::detached(once);
  EXPECT_EQ(copy, once);
  EXPECT_NE(copy.constData(), once.constData());
}

TEST(TextPool, ABoundedPoolStartsAgainWhenFull) {
  TextPool pool(2);
  const QString first = pool.intern(QStringLiteral("Cube"));
  pool.intern(QStringLiteral("Wedge"));
  // With room for two, the third text finds the pool full; it drops both and stores Sphere, hence
  // a size of 1.
  pool.intern(QStringLiteral("Sphere"));
  EXPECT_EQ(pool.size(), 1);
  EXPECT_EQ(first, "Cube") << "texts handed out stay valid";
  // Cube was forgotten, so it gets new storage. As first still holds the old one, the two
  // addresses cannot coincide.
  EXPECT_NE(pool.intern(QStringLiteral("Cube")).constData(), first.constData());
}
