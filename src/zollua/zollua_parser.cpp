/*
 * Turns a token list into a syntax tree by recursive descent, with a single position that only
 * moves forward. A block collects statements, and expressions pass down a chain of methods, one
 * per precedence level, from or at the loosest to names and literals at the tightest. An error
 * stores its message and line and throws, which unwinds straight back to parse. Two limits apply:
 * one on the recursion while parsing, one on the height of the tree.
 */
#include "zollua/zollua_parser.h"

#include <algorithm>

namespace {

// Holds only while the keywords stay together in LuaTokenKind, from TK_LOCAL first to TK_NOT last.
bool is_keyword(LuaTokenKind k) { return k >= TK_LOCAL && k <= TK_NOT; }

}  // namespace

const char* lua_node_kind_name(LuaNodeKind k) {
  // The position in the array is the LuaNodeKind value, so a new kind needs its name at the same
  // place here.
  static const char* const names[] = {
    "local", "localfunc", "function", "if", "while", "for", "forin", "return", "break", "assign",
    "assign_field", "assign_index", "call_stmt", "num", "str", "bool", "nil", "var", "get", "call",
    "call_method", "table", "bin", "un", "anfunc",
  };
  return names[size_t(k)];
}

const char* lua_binop_text(LuaBinOp op) {
  static const char* const texts[] = {
    "or", "and", "==", "~=", "<", ">", "<=", ">=", "+", "-", "..", "*", "/", "%", "^",
  };
  return texts[size_t(op)];
}

const char* lua_unop_text(LuaUnOp op) {
  static const char* const texts[] = {"not", "-", "#"};
  return texts[size_t(op)];
}

LuaParseResult ZolLuaParser::parse(const std::vector<LuaToken>& tokens) {
  LuaParseResult result;
  static const std::vector<LuaToken> only_eof(1);
  // A list without a closing TK_EOF, such as the empty one of a failed lexer run, is not read; the
  // one-token list takes its place. The caller's list is only pointed to and must live until parse
  // returns.
  _tokens = tokens.empty() || tokens.back().type != TK_EOF ? &only_eof : &tokens;
  _pos = 0;
  // A throw skips the leave calls and so leaves this count too high; each parse therefore starts
  // it again at zero.
  _nesting = 0;
  try {
    result.program = block(BlockEnd::Eof);
  } catch (const Failure&) {
    result.program.clear();
    result.error = _error;
    result.line = _error_line;
  }
  return result;
}

const LuaToken& ZolLuaParser::peek2() const {
  size_t i = std::min(_pos + 1, _tokens->size() - 1);
  return (*_tokens)[i];
}

const LuaToken& ZolLuaParser::advance() {
  const LuaToken& t = (*_tokens)[_pos];
  // The last token is never passed, so TK_EOF can be read again and again while the open
  // constructs find out what they miss.
  if (_pos + 1 < _tokens->size()) ++_pos;
  return t;
}

bool ZolLuaParser::accept(LuaTokenKind k) {
  if (kind() != k) return false;
  advance();
  return true;
}

// The text in what enters the message as it is, so callers put quotes round literal tokens but not
// round descriptions such as variable name.
const LuaToken& ZolLuaParser::expect(LuaTokenKind k, const char* what) {
  if (kind() != k) {
    fail(QStringLiteral("expected %1 but found '%2'").arg(QLatin1String(what), peek().value_text()),
         peek().line);
  }
  return advance();
}

void ZolLuaParser::fail(const QString& message, int line) {
  _error = message;
  _error_line = line;
  throw Failure{};
}

void ZolLuaParser::enter() {
  // Counts the blocks, expressions, prefix operators and anonymous functions open at once; the
  // 200th is accepted, the 201st fails. Each enter needs its leave on the normal way out.
  if (++_nesting > MAX_NESTING) fail(QStringLiteral("nesting too deep"), peek().line);
}

// Keeps parent at least one level higher than its highest child. The nesting count cannot replace
// this: a + b + c is built in a loop without recursion, yet each operator adds a level to the
// tree. A null child, such as the omitted step of a for loop, changes nothing.
void ZolLuaParser::grow(LuaAstNode& parent, const LuaAstNode* child) {
  if (!child) return;
  parent.depth = std::max(parent.depth, child->depth + 1);
  if (parent.depth > MAX_TREE_DEPTH) fail(QStringLiteral("nesting too deep"), parent.line);
}

void ZolLuaParser::grow_block(LuaAstNode& parent, const LuaBlock& block) {
  for (const LuaNodePtr& s : block) grow(parent, s.get());
}

LuaBlock ZolLuaParser::block(BlockEnd until) {
  enter();
  LuaBlock out;
  for (;;) {
    LuaTokenKind k = kind();
    // A missing end is not reported here: the caller's expect meets TK_EOF and fails.
    if (k == TK_EOF) break;
    // At the top level a stray end is no terminator; it goes to statement and fails as an
    // unexpected token.
    if (until != BlockEnd::Eof && k == TK_END) break;
    if (until == BlockEnd::EndOrElse && (k == TK_ELSE || k == TK_ELSEIF)) break;
    out.push_back(statement());
  }
  leave();
  return out;
}

void ZolLuaParser::params(LuaAstNode& fn) {
  expect(TK_LPAREN, "'('");
  if (accept(TK_RPAREN)) return;
  for (;;) {
    fn.params.push_back(expect(TK_NAME, "parameter name").text);
    if (accept(TK_COMMA)) continue;
    expect(TK_RPAREN, "')'");
    return;
  }
}

void ZolLuaParser::function_body(LuaAstNode& fn) {
  params(fn);
  fn.body = block(BlockEnd::End);
  grow_block(fn, fn.body);
  expect(TK_END, "'end'");
}

// Picks the form by the first token, whose line the node bears. Whatever starts with no statement
// word is read as an expression first and then becomes an assignment or a call.
LuaNodePtr ZolLuaParser::statement() {
  const LuaToken& first = peek();
  const int line = first.line;
  LuaNodePtr s;
  switch (first.type) {
    case TK_LOCAL: {
      advance();
      if (accept(TK_FUNCTION)) {
        s = node(LuaNodeKind::LocalFunc, line);
        s->name = expect(TK_NAME, "function name").text;
        function_body(*s);
      } else {
        s = node(LuaNodeKind::Local, line);
        s->name = expect(TK_NAME, "variable name").text;
        if (accept(TK_ASSIGN)) {
          s->a = expr();
          grow(*s, s->a.get());
        }
      }
      break;
    }
    case TK_FUNCTION: {
      advance();
      s = node(LuaNodeKind::Function, line);
      s->name = expect(TK_NAME, "function name").text;
      function_body(*s);
      break;
    }
    case TK_IF: {
      advance();
      s = node(LuaNodeKind::If, line);
      s->a = expr();
      grow(*s, s->a.get());
      expect(TK_THEN, "'then'");
      s->body = block(BlockEnd::EndOrElse);
      grow_block(*s, s->body);
      while (accept(TK_ELSEIF)) {
        LuaNodePtr cond = expr();
        // The height is taken before the pair is moved into elseifs, since cond is null after the
        // move.
        grow(*s, cond.get());
        expect(TK_THEN, "'then'");
        LuaBlock b = block(BlockEnd::EndOrElse);
        grow_block(*s, b);
        s->elseifs.emplace_back(std::move(cond), std::move(b));
      }
      if (accept(TK_ELSE)) {
        s->els = block(BlockEnd::End);
        grow_block(*s, s->els);
      }
      expect(TK_END, "'end'");
      break;
    }
    case TK_WHILE: {
      advance();
      s = node(LuaNodeKind::While, line);
      s->a = expr();
      grow(*s, s->a.get());
      expect(TK_DO, "'do'");
      s->body = block(BlockEnd::End);
      grow_block(*s, s->body);
      expect(TK_END, "'end'");
      break;
    }
    case TK_FOR: {
      advance();
      std::string var = expect(TK_NAME, "loop variable").text;
      // The name is common to both loop forms; the token after it decides: = means a counting
      // loop, anything else a loop over one or two names with in.
      if (accept(TK_ASSIGN)) {
        s = node(LuaNodeKind::For, line);
        s->name = std::move(var);
        s->a = expr();
        expect(TK_COMMA, "','");
        s->b = expr();
        if (accept(TK_COMMA)) s->c = expr();
        grow(*s, s->a.get());
        grow(*s, s->b.get());
        grow(*s, s->c.get());
      } else {
        s = node(LuaNodeKind::ForIn, line);
        s->params.push_back(std::move(var));
        if (accept(TK_COMMA)) s->params.push_back(expect(TK_NAME, "loop variable").text);
        expect(TK_IN, "'in'");
        s->a = expr();
        grow(*s, s->a.get());
      }
      expect(TK_DO, "'do'");
      s->body = block(BlockEnd::End);
      grow_block(*s, s->body);
      expect(TK_END, "'end'");
      break;
    }
    case TK_RETURN: {
      advance();
      s = node(LuaNodeKind::Return, line);
      LuaTokenKind k = kind();
      // Line breaks are not tokens, so a return followed by x() on the next line returns the
      // result of x(). Only a block's end or a semicolon leaves the value out.
      if (k != TK_EOF && k != TK_END && k != TK_ELSEIF && k != TK_ELSE && k != TK_SEMI) {
        s->a = expr();
        grow(*s, s->a.get());
      }
      break;
    }
    case TK_BREAK:
      advance();
      s = node(LuaNodeKind::Break, line);
      break;
    default: {
      LuaNodePtr e = expr();
      if (accept(TK_ASSIGN)) {
        LuaNodePtr value = expr();
        // The target was parsed as a value and is now taken apart: x = 1 gives Assign, t.x = 1
        // gives AssignField with the name, t[i] = 1 gives AssignIndex with the key expression in
        // b.
        if (e->k == LuaNodeKind::Var) {
          s = node(LuaNodeKind::Assign, line);
          s->name = std::move(e->name);
          s->a = std::move(value);
          grow(*s, s->a.get());
        } else if (e->k == LuaNodeKind::Get && e->key_is_text) {
          s = node(LuaNodeKind::AssignField, line);
          s->name = std::move(e->name);
          s->a = std::move(e->a);
          s->c = std::move(value);
          grow(*s, s->a.get());
          grow(*s, s->c.get());
        } else if (e->k == LuaNodeKind::Get) {
          s = node(LuaNodeKind::AssignIndex, line);
          s->a = std::move(e->a);
          s->b = std::move(e->b);
          s->c = std::move(value);
          grow(*s, s->a.get());
          grow(*s, s->b.get());
          grow(*s, s->c.get());
        } else {
          accept(TK_SEMI);
          fail(QStringLiteral("invalid assignment target"), peek().line);
        }
      } else {
        // Only a call may stand alone; a bare x or 1 + 2 is refused.
        if (e->k != LuaNodeKind::Call && e->k != LuaNodeKind::CallMethod)
          fail(QStringLiteral("unexpected expression"), peek().line);
        s = node(LuaNodeKind::CallStmt, line);
        s->a = std::move(e);
        grow(*s, s->a.get());
      }
      break;
    }
  }
  accept(TK_SEMI);
  return s;
}

LuaNodePtr ZolLuaParser::bin(LuaBinOp op, int line, LuaNodePtr l, LuaNodePtr r) {
  LuaNodePtr n = node(LuaNodeKind::Bin, line);
  n->binop = op;
  // grow needs the pointers before they are moved away; afterwards both would be null and the
  // height would stay too low.
  grow(*n, l.get());
  grow(*n, r.get());
  n->a = std::move(l);
  n->b = std::move(r);
  return n;
}

LuaNodePtr ZolLuaParser::expr() {
  // Parentheses, arguments, indexes and table values all come back through here, so this is where
  // their nesting is counted.
  enter();
  LuaNodePtr e = or_expr();
  leave();
  return e;
}

LuaNodePtr ZolLuaParser::or_expr() {
  LuaNodePtr l = and_expr();
  while (kind() == TK_OR) {
    advance();
    LuaNodePtr r = and_expr();
    // Read before the call, because the order in which arguments are evaluated is not fixed and l
    // might be moved from first.
    const int line = l->line;
    l = bin(LuaBinOp::Or, line, std::move(l), std::move(r));
  }
  return l;
}

LuaNodePtr ZolLuaParser::and_expr() {
  LuaNodePtr l = not_expr();
  while (kind() == TK_AND) {
    advance();
    LuaNodePtr r = not_expr();
    const int line = l->line;
    l = bin(LuaBinOp::And, line, std::move(l), std::move(r));
  }
  return l;
}

// The operand takes in a whole comparison: not a == b is built as not (a == b).
LuaNodePtr ZolLuaParser::not_expr() {
  if (kind() != TK_NOT) return cmp_expr();
  advance();
  // This recursion does not pass through expr, so it counts its own level; a long row of not would
  // otherwise escape the limit.
  enter();
  LuaNodePtr x = not_expr();
  leave();
  LuaNodePtr n = node(LuaNodeKind::Un, x->line);
  n->unop = LuaUnOp::Not;
  grow(*n, x.get());
  n->a = std::move(x);
  return n;
}

// Each further operator of this level makes the tree so far its left side: 10 - 4 - 3 becomes
// Sub(Sub(10, 4), 3), which is 3. op is set only when op_of returns true. The node bears the
// operator's line, whereas or and and take the line of their left side.
LuaNodePtr ZolLuaParser::left_assoc(LuaNodePtr (ZolLuaParser::*operand)(), bool (*op_of)(LuaTokenKind, LuaBinOp&)) {
  LuaNodePtr l = (this->*operand)();
  LuaBinOp op;
  while (op_of(kind(), op)) {
    const int line = advance().line;
    LuaNodePtr r = (this->*operand)();
    l = bin(op, line, std::move(l), std::move(r));
  }
  return l;
}

LuaNodePtr ZolLuaParser::cmp_expr() {
  return left_assoc(&ZolLuaParser::add_expr, [](LuaTokenKind k, LuaBinOp& op) {
    switch (k) {
      case TK_EQ: op = LuaBinOp::Eq; return true;
      case TK_NE: op = LuaBinOp::Ne; return true;
      case TK_LT: op = LuaBinOp::Lt; return true;
      case TK_GT: op = LuaBinOp::Gt; return true;
      case TK_LE: op = LuaBinOp::Le; return true;
      case TK_GE: op = LuaBinOp::Ge; return true;
      default: return false;
    }
  });
}

LuaNodePtr ZolLuaParser::add_expr() {
  // mul_expr supplies the operands, so 1 + 2 * 3 becomes Add(1, Mul(2, 3)).
  return left_assoc(&ZolLuaParser::mul_expr, [](LuaTokenKind k, LuaBinOp& op) {
    switch (k) {
      case TK_PLUS: op = LuaBinOp::Add; return true;
      case TK_MINUS: op = LuaBinOp::Sub; return true;
      case TK_DOTDOT: op = LuaBinOp::Concat; return true;
      default: return false;
    }
  });
}

LuaNodePtr ZolLuaParser::mul_expr() {
  return left_assoc(&ZolLuaParser::unary_expr, [](LuaTokenKind k, LuaBinOp& op) {
    switch (k) {
      case TK_STAR: op = LuaBinOp::Mul; return true;
      case TK_SLASH: op = LuaBinOp::Div; return true;
      case TK_PERCENT: op = LuaBinOp::Mod; return true;
      case TK_CARET: op = LuaBinOp::Pow; return true;
      default: return false;
    }
  });
}

LuaNodePtr ZolLuaParser::unary_expr() {
  LuaUnOp op;
  if (kind() == TK_MINUS) op = LuaUnOp::Neg;
  else if (kind() == TK_HASH) op = LuaUnOp::Len;
  else return postfix_expr();
  advance();
  enter();
  // Recurses so that prefixes can be stacked, and ends in postfix_expr, so -t.x negates the field
  // and not t.
  LuaNodePtr x = unary_expr();
  leave();
  LuaNodePtr n = node(LuaNodeKind::Un, x->line);
  n->unop = op;
  grow(*n, x.get());
  n->a = std::move(x);
  return n;
}

void ZolLuaParser::call_args(LuaAstNode& call) {
  expect(TK_LPAREN, "'('");
  if (accept(TK_RPAREN)) return;
  for (;;) {
    call.args.push_back(expr());
    grow(call, call.args.back().get());
    if (accept(TK_COMMA)) continue;
    expect(TK_RPAREN, "')'");
    return;
  }
}

// Wraps the tree so far in a new node for each suffix: t.list[1]:get(2) becomes a CallMethod on a
// Get by index on a Get by name on t. An opening parenthesis on the next line also continues the
// expression, as a call.
LuaNodePtr ZolLuaParser::postfix_expr() {
  LuaNodePtr e = primary();
  for (;;) {
    switch (kind()) {
      case TK_DOT: {
        advance();
        const LuaToken& t = peek();
        // Keywords are accepted as field names, so t.end works. Such a token has no text, hence
        // the name from kind_text.
        if (t.type != TK_NAME && !is_keyword(t.type))
          fail(QStringLiteral("expected field name but found '%1'").arg(t.value_text()), t.line);
        advance();
        LuaNodePtr g = node(LuaNodeKind::Get, t.line);
        g->key_is_text = true;
        g->name = t.type == TK_NAME ? t.text : std::string(LuaToken::kind_text(t.type));
        grow(*g, e.get());
        g->a = std::move(e);
        e = std::move(g);
        break;
      }
      case TK_LBRACKET: {
        advance();
        LuaNodePtr g = node(LuaNodeKind::Get, e->line);
        g->b = expr();
        expect(TK_RBRACKET, "']'");
        grow(*g, e.get());
        grow(*g, g->b.get());
        g->a = std::move(e);
        e = std::move(g);
        break;
      }
      case TK_COLON: {
        advance();
        const LuaToken& t = peek();
        if (t.type != TK_NAME && !is_keyword(t.type))
          fail(QStringLiteral("expected method name but found '%1'").arg(t.value_text()), t.line);
        advance();
        LuaNodePtr c = node(LuaNodeKind::CallMethod, t.line);
        c->name = t.type == TK_NAME ? t.text : std::string(LuaToken::kind_text(t.type));
        grow(*c, e.get());
        c->a = std::move(e);
        call_args(*c);
        e = std::move(c);
        break;
      }
      case TK_LPAREN: {
        LuaNodePtr c = node(LuaNodeKind::Call, e->line);
        grow(*c, e.get());
        c->a = std::move(e);
        call_args(*c);
        e = std::move(c);
        break;
      }
      default: return e;
    }
  }
}

LuaNodePtr ZolLuaParser::primary() {
  const LuaToken& t = peek();
  switch (t.type) {
    case TK_NUMBER: {
      LuaNodePtr n = node(LuaNodeKind::Num, t.line);
      n->is_int = t.is_int;
      n->ival = t.ival;
      n->rval = t.rval;
      advance();
      return n;
    }
    case TK_STRING: {
      LuaNodePtr n = node(LuaNodeKind::Str, t.line);
      n->name = t.text;
      advance();
      return n;
    }
    case TK_TRUE:
    case TK_FALSE: {
      LuaNodePtr n = node(LuaNodeKind::Bool, t.line);
      n->bval = t.type == TK_TRUE;
      advance();
      return n;
    }
    case TK_NIL: {
      LuaNodePtr n = node(LuaNodeKind::Nil, t.line);
      advance();
      return n;
    }
    case TK_NAME: {
      LuaNodePtr n = node(LuaNodeKind::Var, t.line);
      n->name = t.text;
      advance();
      return n;
    }
    case TK_LPAREN: {
      advance();
      // Parentheses leave no node; the grouping lives on in the shape of the tree alone.
      LuaNodePtr e = expr();
      expect(TK_RPAREN, "')'");
      return e;
    }
    case TK_FUNCTION: {
      LuaNodePtr n = node(LuaNodeKind::AnFunc, t.line);
      n->name = "<anonymous>";
      advance();
      enter();
      function_body(*n);
      leave();
      return n;
    }
    case TK_LBRACE: return table();
    default:
      fail(QStringLiteral("unexpected token '%1'").arg(t.value_text()), t.line);
  }
}

LuaNodePtr ZolLuaParser::table() {
  LuaNodePtr n = node(LuaNodeKind::Table, advance().line);
  if (accept(TK_RBRACE)) return n;
  for (;;) {
    LuaTableField f;
    // The second token has to be looked at: {x = 1} names a field, while {x} and {x + 1} are plain
    // values that start with the same token.
    if (kind() == TK_NAME && peek2().type == TK_ASSIGN) {
      f.key_kind = LuaTableField::Key::Named;
      f.name = advance().text;
      advance();
      f.value = expr();
    } else if (kind() == TK_LBRACKET) {
      advance();
      f.key_kind = LuaTableField::Key::Bracket;
      f.key = expr();
      expect(TK_RBRACKET, "']'");
      expect(TK_ASSIGN, "'='");
      f.value = expr();
      grow(*n, f.key.get());
    } else {
      f.value = expr();
    }
    grow(*n, f.value.get());
    n->fields.push_back(std::move(f));
    if (accept(TK_COMMA)) {
      // One trailing comma is allowed, as in {1, 2,}.
      if (accept(TK_RBRACE)) break;
      continue;
    }
    expect(TK_RBRACE, "'}'");
    break;
  }
  return n;
}
