// Which address a guest joins, from what the web service saw of both sides.

#include "client/session_addresses.h"

#include <gtest/gtest.h>

TEST(SessionAddresses, PrivateIpv4IsExactlyTheThreeRanges) {
  struct Case {
    const char* text;
    bool is_private;
  };
  // The edges of the 172 range are tried from both sides: 16 and 31 are in, 15 and 32 are out.
  // Loopback does not count as private here, and the text must be exactly four numbers from 0 to
  // 255, with no blanks and no IPv6 prefix.
  const Case cases[] = {
      {"10.0.0.5", true},       {"10.255.255.255", true}, {"172.16.0.1", true},  {"172.31.9.9", true},
      {"172.15.0.1", false},    {"172.32.0.1", false},    {"192.168.1.20", true}, {"192.169.1.1", false},
      {"127.0.0.1", false},     {"192.0.2.2", false},     {"10.0.0", false},      {"10.0.0.5.1", false},
      {"10.0.0.256", false},    {"10.0.0.-1", false},     {"10.0.0.x", false},    {"10..0.1", false},
      {" 10.0.0.5", false},     {"::ffff:10.0.0.5", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SessionAddresses::is_private_ipv4(QString::fromLatin1(c.text)), c.is_private) << c.text;
}

TEST(SessionAddresses, CandidatesPreferHomeNetworksKeepSystemOrderAndStopAtFour) {
  EXPECT_EQ(SessionAddresses::candidates_from({"172.20.0.2", "10.1.1.1", " 192.168.5.5 ", "127.0.0.1", "fe80::1",
                                               "10.1.1.1", "192.168.0.9", "10.2.2.2"}),
            (QStringList{"192.168.5.5", "192.168.0.9", "10.1.1.1", "10.2.2.2"}));
  EXPECT_EQ(SessionAddresses::candidates_from({"172.20.0.2", "10.9.9.9"}), (QStringList{"10.9.9.9", "172.20.0.2"}));
  EXPECT_TRUE(SessionAddresses::candidates_from({"127.0.0.1", "192.0.2.2"}).isEmpty());
}

TEST(SessionAddresses, HostAddressesAreNormalised) {
  // An IPv4 address wrapped in IPv6 becomes plain IPv4 whatever the case of the prefix; brackets,
  // outer blanks and a zone such as %eth0 are removed.
  const QPair<QString, QString> cases[] = {
      {" ::ffff:203.0.113.7 ", "203.0.113.7"}, {"::FFFF:203.0.113.7", "203.0.113.7"},
      {"[::ffff:10.0.0.1]", "10.0.0.1"},       {"[fe80::1%eth0]", "fe80::1"},
      {"fe80::2%3 ", "fe80::2"},               {"198.51.100.4", "198.51.100.4"},
      {"  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionAddresses::normalise_host(c.first), c.second) << c.first.toStdString();
}

TEST(SessionAddresses, PreferringALocalHost) {
  struct Case {
    const char* why;
    QString host, locals, guest_public;
    QStringList guest;
    QString expected;
  };
  const QStringList guest{"192.168.1.30", "10.0.0.9"};
  // An identical private address means the same machine and beats a mere /24 match, even from
  // later in the list. When both public addresses are known and differ, local entries are ignored,
  // since separate networks can use the same private numbers.
  const Case cases[] = {
      {"same router: the host's list order decides", "203.0.113.7", "10.0.0.5,192.168.1.20", "203.0.113.7", guest,
       "10.0.0.5"},
      {"same machine", "203.0.113.7", "10.0.0.5, 192.168.1.30", "203.0.113.7", guest, "127.0.0.1"},
      {"same machine, public address unknown", "203.0.113.7", "192.168.1.30", "", guest, "127.0.0.1"},
      {"other networks", "203.0.113.7", "10.0.0.5,192.168.1.20", "198.51.100.1", guest, "203.0.113.7"},
      {"other networks even sharing a machine address", "203.0.113.7", "192.168.1.30", "198.51.100.1", guest,
       "203.0.113.7"},
      {"no host list", "203.0.113.7", "", "203.0.113.7", guest, "203.0.113.7"},
      {"host list without private entries", "203.0.113.7", "8.8.4.4, fe80::1", "203.0.113.7", guest, "203.0.113.7"},
      {"guest has no private address", "203.0.113.7", "10.0.0.5", "203.0.113.7", {}, "203.0.113.7"},
      {"public address unknown, no shared machine", "203.0.113.7", "10.0.0.5", "", guest, "203.0.113.7"},
      {"same router, no shared /24", "203.0.113.7", "10.1.0.5,172.16.0.2", "203.0.113.7", guest, "203.0.113.7"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SessionAddresses::prefer(c.host, c.locals, c.guest_public, c.guest), c.expected) << c.why;
}
