// The file name a save question proposes for an object, and the extension
// kept on the path chosen.

#include "studio/object_save_dialog.h"

#include <gtest/gtest.h>

TEST(ObjectSaveName, UnsafeCharactersBecomeUnderscoresAndNothingLeftIsObject) {
  struct Name {
    QString raw, proposed;
  };
  for (const Name& n : {Name{"  a:b?c*d\"e|f%g<h>i\\j  ", "a_b_c_d_e_f_g_h_i_j"}, Name{"   ", "object"},
                        Name{"ok name", "ok name"}, Name{"a/b", "a_b"}}) {
    EXPECT_EQ(ObjectSaveDialog::clean_file_name(n.raw), n.proposed) << n.raw.toStdString();
  }
}

TEST(ObjectSaveName, TheExtensionIsAddedUnlessThePathEndsInItInAnyCase) {
  struct Case {
    QString chosen, written;
  };
  for (const Case& c : {Case{"x", "x.json"}, Case{"y.JSON", "y.JSON"}, Case{"z.json", "z.json"},
                        Case{"w.json.txt", "w.json.txt.json"}}) {
    EXPECT_EQ(ObjectSaveDialog::with_extension(c.chosen, ".json"), c.written) << c.chosen.toStdString();
  }
}
