/*
 * Holds the JSON reader and writer to exact results, first through tables of cases and then
 * through generated documents. A parse gives back an ok flag with either a value or an error text,
 * line and column; a write that is refused gives empty bytes. Integers and reals are kept apart in
 * both directions, as LongLong and Double, so many checks look at the type as well as the value.
 * The reader's quick ways for short decimals and for objects with repeating keys are compared with
 * a slower reference: strtod, and the same object parsed alone.
 */
#include "engine/core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using engine::Json;

TEST(Json, AcceptedDocuments) {
  struct Case {
    std::string text;
    QVariant expected;
  };
  // A number without point or exponent is a LongLong while it fits in 64 signed bits; anything
  // else is a Double, so 1e2 is the real 100.0. In the long runs, 1 with 300 zeros and e-310 is
  // 10^(300-310) = 1e-10, while 1 with 700 zeros and e-300 is 10^400 and is clamped.
  const Case cases[] = {
      {"1", QVariant(qlonglong(1))},
      {"1.0", QVariant(1.0)},
      {"-0", QVariant(qlonglong(0))},
      {"1e2", QVariant(100.0)},
      {"  \"a\\u00e9\\ud83d\\ude00\"  ", QVariant(QString::fromUtf8("a\xC3\xA9\xF0\x9F\x98\x80"))},
      {"9223372036854775807", QVariant(qlonglong(std::numeric_limits<qint64>::max()))},
      {"-9223372036854775808", QVariant(qlonglong(std::numeric_limits<qint64>::min()))},
      {"18446744073709551616", QVariant(18446744073709551616.0)},  // beyond 64 bits: a real
      {"1e400", QVariant(std::numeric_limits<double>::max())},      // clamped, never inf
      {"-1e400", QVariant(-std::numeric_limits<double>::max())},
      // Long digit runs: the value, not the sign of the exponent, tells underflow from overflow.
      {"0." + std::string(400, '0') + "1", QVariant(0.0)},
      {"1" + std::string(700, '0') + "e-300", QVariant(std::numeric_limits<double>::max())},
      {"1" + std::string(300, '0') + "e-310", QVariant(1e-10)},
      {"4.9e-324", QVariant(4.9e-324)},  // the smallest subnormal survives
      {"true", QVariant(true)},
      {"[]", QVariant(QVariantList{})},
      {"{\"b\":1,\"a\":[null,false]}", QVariant(QVariantMap{{"a", QVariantList{QVariant::fromValue(nullptr), false}},
                                                           {"b", qlonglong(1)}})},
  };
  for (const auto& c : cases) {
    auto r = Json::parse(QByteArray::fromStdString(c.text));
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error.toStdString();
    // The type is compared by itself because QVariant converts between number types when it
    // compares: an integer 1 equals a real 1.0.
    EXPECT_EQ(r.value.typeId(), c.expected.typeId()) << c.text;
    EXPECT_EQ(r.value, c.expected) << c.text;
  }
}

TEST(Json, RefusedDocumentsReportLineAndColumn) {
  struct Case {
    QByteArray text;
    int line;
    int column;
    const char* what;
  };
  // Columns count from 1. Some errors point at the start of the bad token, as for 01 and "1.";
  // others at the place where something else was needed. The surrogate escapes fill columns 2 to
  // 7, so the fault is reported at 8, and an unfinished "abc is reported at 5, just past its end.
  const Case cases[] = {
      {"[1,2,]", 1, 6, "trailing comma"},
      {"{\"a\":1,}", 1, 8, "trailing comma"},
      {"[01]", 1, 2, "leading zero"},
      {"\"\\ud800\"", 1, 8, "lone high surrogate"},
      {"\"\\udc00\"", 1, 8, "lone low surrogate"},
      {"{\n  \"a\": tru\n}", 2, 8, "invalid literal"},
      {"[1]x", 1, 4, "after the document"},
      {"\"abc", 1, 5, "unfinished string"},
      {"\"a\tb\"", 1, 3, "control character"},
      {"{'a':1}", 1, 2, "expected a key"},
      {"", 1, 1, "end of text"},
      {"1.", 1, 1, "digit after '.'"},
      {"NaN", 1, 1, "unexpected character"},
      {"\"\xC3\x28\"", 1, 2, "invalid UTF-8"},
  };
  for (const auto& c : cases) {
    auto r = Json::parse(c.text);
    EXPECT_FALSE(r.ok) << c.text.constData();
    EXPECT_EQ(r.line, c.line) << c.text.constData() << " " << r.error.toStdString();
    EXPECT_EQ(r.column, c.column) << c.text.constData() << " " << r.error.toStdString();
    // Only a part of the message is compared, so its wording may grow around these words.
    EXPECT_TRUE(r.error.contains(QLatin1String(c.what))) << r.error.toStdString();
  }
}

TEST(Json, DeepNestingIsRefusedNotACrash) {
  // Exactly MAX_DEPTH open brackets are still accepted; the limit is the last depth that works,
  // not the first that fails.
  const QByteArray ok = QByteArray(Json::MAX_DEPTH, '[') + QByteArray(Json::MAX_DEPTH, ']');
  EXPECT_TRUE(Json::parse(ok).ok);
  // The reader has to stop by counting levels; recursing through all 100000 would risk running out
  // of stack.
  const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
  auto r = Json::parse(deep);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.error.contains("nesting too deep"));
}

TEST(Json, WriterRefusesWhatTheReaderWouldRefuse) {
  // Wraps the number 1 in the given count of lists, so nested(2) is [[1]]. It is built from the
  // inside out in a loop, without recursion.
  auto nested = [](int depth) {
    QVariant v = qlonglong(1);
    for (int i = 0; i < depth; ++i) v = QVariantList{v};
    return v;
  };
  const QByteArray at_limit = Json::write(nested(Json::MAX_DEPTH));
  ASSERT_FALSE(at_limit.isEmpty());
  EXPECT_TRUE(Json::parse(at_limit).ok);
  // One level more than the reader takes gives empty bytes, the writer's sign of refusal. Without
  // this limit a document could be saved that cannot be loaded again.
  EXPECT_TRUE(Json::write(nested(Json::MAX_DEPTH + 1)).isEmpty());
  // Far deeper than the stack would take when recursing all the way down.
  EXPECT_TRUE(Json::write(QVariantMap{{"k", nested(20000)}}, Json::Indent::Tab).isEmpty());
}

TEST(Json, WriterOutputIsExact) {
  // The keys are given as b, a, c but come out sorted, because QVariantMap keeps its keys in
  // order. 10.0 keeps its fraction so that it is read back as a real.
  const QVariantMap doc{{"b", QVariantList{qlonglong(1), 2.5, 10.0}}, {"a", QVariantMap{}}, {"c", "x\"\n\x01"}};
  EXPECT_EQ(Json::write(doc), QByteArray("{\"a\":{},\"b\":[1,2.5,10.0],\"c\":\"x\\\"\\n\\u0001\"}"));
  // Indenting adds a blank after the colon and one entry per line, but an empty map or list stays
  // closed on its own line.
  EXPECT_EQ(Json::write(doc, Json::Indent::Tab),
            QByteArray("{\n\t\"a\": {},\n\t\"b\": [\n\t\t1,\n\t\t2.5,\n\t\t10.0\n\t],\n\t\"c\": \"x\\\"\\n\\u0001\"\n}"));
  EXPECT_EQ(Json::write(QVariantMap{{"k", QVariantList{}}}, Json::Indent::TwoSpaces), QByteArray("{\n  \"k\": []\n}"));

  Json::WriteOptions order;
  // Keys named here come first, in this order, and the rest follow; sorted order alone would give
  // a, format, name.
  order.key_order = {"name", "format"};
  EXPECT_EQ(Json::write(QVariantMap{{"a", 1}, {"format", 2}, {"name", "n"}}, order),
            QByteArray("{\"name\":\"n\",\"format\":2,\"a\":1}"));
}

TEST(Json, NumberText) {
  // The text is as short as it can be while still reading back as the same double: 0.1 needs one
  // digit, 0.30000000000000004 needs seventeen. Whole values get ".0" to mark them as reals, and
  // 1e+21 needs none because its exponent does that already.
  const std::pair<double, const char*> cases[] = {
      {10.0, "10.0"},      {0.1, "0.1"},     {-2.5, "-2.5"},   {0.0, "0.0"},        {1e21, "1e+21"},
      {123456.0, "123456.0"}, {1e-7, "1e-07"}, {0.30000000000000004, "0.30000000000000004"},
  };
  for (auto [v, text] : cases) EXPECT_EQ(Json::number_text(v), QByteArray(text)) << text;
  // Non-finite values still give JSON the parser reads back.
  for (double v : {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    // JSON has no spelling for NaN or infinity, so the writer has to put a finite number in their
    // place. Which number that is stays open here.
    auto r = Json::parse(Json::write(QVariantList{v}));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(std::isfinite(r.value.toList().first().toDouble()));
  }
}

// Short decimals are read on a quick path: every one must be the double the
// full conversion gives, bit for bit, up to the longest digit runs it takes.
TEST(Json, DecimalsReadAsTheFullConversionReadsThem) {
  // 9007199254740.993 is a hard case: its digits without the point are 2^53 + 1, the first whole
  // number a double cannot hold, so dividing them by a power of ten would start from an already
  // rounded value.
  std::vector<std::string> texts = {"0.1", "-0.0", "0.5", "1.5", "2.675", "0.3", "1.05", "9007199254740.993",
                                    "123456789.012345", "999999999999999.9", "0.000000000000001",
                                    "1234567890123456.7", "0.30000000000000004", "3.14159265358979"};
  // A spread of digit counts and places of the point.
  unsigned seed = 12345;
  for (int i = 0; i < 2000; ++i) {
    // A fixed start value and unsigned wrap-around give the same texts on each run, so a failure
    // can be repeated.
    seed = seed * 1103515245u + 12345u;
    const int digits = 1 + int(seed >> 16) % 17;
    std::string d;
    for (int k = 0; k < digits; ++k) {
      seed = seed * 1103515245u + 12345u;
      d += char('0' + (seed >> 16) % 10);
    }
    // The point falls after 1 to digits characters, so there is at least one digit before it. With
    // 12345, a point of 2 gives 12.345 and a point of 5 gives 12345.0.
    const int point = 1 + int(seed >> 8) % digits;
    std::string text = d.substr(0, point) + "." + (point < digits ? d.substr(point) : "0");
    while (text.size() > 1 && text[0] == '0' && text[1] != '.') text.erase(0, 1);
    // Spare leading zeros are gone by now, as the reader would refuse them: 007.5 has become 7.5,
    // and 00.5 has become 0.5.
    texts.push_back(text);
  }
  for (const std::string& t : texts) {
    auto r = Json::parse(QByteArray::fromStdString(t));
    ASSERT_TRUE(r.ok) << t;
    ASSERT_EQ(r.value.typeId(), QMetaType::Double) << t;
    // strtod takes its decimal point from the C locale, so this reference holds only where that is
    // a full stop.
    const double got = r.value.toDouble(), want = std::strtod(t.c_str(), nullptr);
    // Comparing the bytes also catches a lost sign on -0.0, which == would let through as equal to
    // 0.0.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << t << ": " << got << " vs " << want;
  }
}

// Objects in a row that share their keys are read from the keys of the ones
// before: whatever breaks the run (a key missing, added, moved or repeated, an
// empty object, nesting) must read exactly as the object read alone.
TEST(Json, ObjectsInARowReadAsEachReadAlone) {
  const std::vector<std::string> objects = {
      R"({"a":1,"b":"x","c":2.5,"d":true,"e":null})",
      R"({"a":2,"b":"y","c":3.5,"d":false,"e":null})",
      R"({"a":3,"b":"z","c":4.5,"d":true,"e":[1,2]})",
      R"({"a":4,"b":"w","c":5.5,"d":true,"e":{"a":1,"b":2,"c":3,"d":4}})",
      R"({"a":5,"b":"v","c":6.5,"d":true})",             // one key fewer
      R"({"a":6,"b":"u","c":7.5,"d":true,"e":1})",
      R"({"a":7,"b":"t","c":8.5,"d":true,"e":1,"f":2})",  // one key more
      R"({"a":8,"b":"s","d":true,"e":1,"f":2})",          // one missing inside
      R"({"a":9,"b":"r","c":1,"d":true,"e":1})",
      R"({"a":10,"b":"q","c":1,"d":true,"e":1})",
      R"({"b":"p","a":11,"c":1,"d":true,"e":1})",         // two swapped
      R"({"a":12,"b":"o","c":1,"d":true,"e":1})",
      R"({"a":13,"b":"n","c":1,"d":true,"e":1})",
      R"({"a":14,"b":"m","a":15,"d":true,"e":1})",        // a repeated key keeps the last value
      R"({})",
      R"({"a":16,"b":"l","c":1,"d":true,"e":1})",
      R"({"a":17,"b":"k","c":1,"d":true,"e":{"a":1,"b":2,"c":3,"d":4}})",
      R"({"a":18,"b":"j","c":1,"d":true,"e":{"a":5,"b":6,"c":7,"d":8}})",
      R"({"a":19,"b":"i","c":1,"d":true,"e":{"a":9,"b":10,"d":12}})",
      R"({"a":20,"b":"h","c":1,"d":true,"x":1})",         // last key another
  };
  std::string doc = "[";
  for (size_t i = 0; i < objects.size(); ++i) doc += (i ? "," : "") + objects[i];
  doc += "]";
  // Three rounds put the first object after the last one and bring each key pattern back after
  // others have been seen, which a single pass does not do.
  for (int rounds : {1, 3}) {
    std::string repeated = "[";
    // The substring drops the outer brackets of doc, so the rounds join into one flat list and not
    // into lists within a list.
    for (int r = 0; r < rounds; ++r) repeated += (r ? "," : "") + doc.substr(1, doc.size() - 2);
    repeated += "]";
    auto all = Json::parse(QByteArray::fromStdString(repeated));
    ASSERT_TRUE(all.ok) << all.error.toStdString();
    const QVariantList list = all.value.toList();
    ASSERT_EQ(list.size(), qsizetype(objects.size()) * rounds);
    for (qsizetype i = 0; i < list.size(); ++i) {
      // The list repeats the objects in order: with 20 of them, element 23 is object 3 of the
      // second round.
      const std::string& text = objects[size_t(i) % objects.size()];
      // Parsed alone, the object has no earlier neighbour whose keys could be reused, which makes
      // it the reference.
      EXPECT_EQ(list[i], Json::parse(QByteArray::fromStdString(text)).value) << text;
    }
  }
}

TEST(Json, RoundTripKeepsTypes) {
  // 3.0 is the telling value: written as 3 it would come back as an integer. The string is one
  // character of three UTF-8 bytes.
  const QVariantMap doc{{"i", qlonglong(-5)}, {"r", 3.0}, {"s", QString::fromUtf8("\xE2\x82\xAC")}, {"l", QVariantList{true, QVariant()}}};
  auto r = Json::parse(Json::write(doc, Json::Indent::Tab));
  ASSERT_TRUE(r.ok);
  const QVariantMap back = r.value.toMap();
  EXPECT_EQ(back["i"].typeId(), QMetaType::LongLong);
  EXPECT_EQ(back["r"].typeId(), QMetaType::Double);
  EXPECT_EQ(back["s"].toString(), doc["s"].toString());
}

TEST(Json, ArbitraryBytesNeverCrash) {
  // A cheap deterministic fuzz over mutated documents.
  const QByteArray seed = "{\"a\":[1,2.5e3,\"x\\u0041\",{\"b\":null}],\"c\":true}";
  // The state runs on from one document to the next, so the changes differ each time but are the
  // same on each run.
  quint32 s = 12345;
  for (int i = 0; i < 20000; ++i) {
    QByteArray d = seed;
    for (int k = 0; k < 3; ++k) {
      s = s * 1664525u + 1013904223u;
      // The remainder is taken unsigned, so the index stays inside the document. The new byte can
      // have any value, so broken UTF-8, control characters and zero bytes turn up too.
      d[int(s % quint32(d.size()))] = char(s >> 24);
    }
    (void)Json::parse(d);
  }
  // Whether a document was accepted does not matter; getting through the loop is the result.
  SUCCEED();
}
