#pragma once

#include <type_traits>

// Calls an operation of the world model when the model offers it, that is
// when `call` can be invoked on it (a member of that name taking those
// arguments and giving something that converts to bool); false otherwise,
// and false without a model. Write the call with OFFERED_CALL so that a
// missing member removes the call instead of failing to compile.
template <class Model, class Call> bool call_if_offered(Model* model, Call&& call) {
  if constexpr (std::is_invocable_r_v<bool, Call, Model&>) {
    return model ? bool(call(*model)) : false;
  } else {
    return false;
  }
}

#define OFFERED_CALL(expr) [&](auto& m) -> decltype(bool(m.expr)) { return m.expr; }
