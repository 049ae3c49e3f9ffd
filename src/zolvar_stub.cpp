// Keeps the library non-empty while its folders fill up.
namespace zolvar_detail { int zolvar_stub_anchor = 0; }
