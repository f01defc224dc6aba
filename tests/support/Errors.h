// What the tests share to check an error's text.
#pragma once

#include "platform/rtl/SysUtils.h"

// The message of the exception of class E that Fn raises ("" when it raises none); an exception of
// another class goes on, so a wrong class fails the test.
template <class E = Exception, class F>
String ErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (const E& Error) {
    return Error.Message();
  }
  return "";
}
