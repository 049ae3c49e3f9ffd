// Keeps the library non-empty while its folders fill up.
namespace zollua_detail { int zollua_stub_anchor = 0; }
