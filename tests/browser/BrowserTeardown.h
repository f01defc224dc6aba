// What the browser's tests free after each test: the two forms, then the data module their
// controls are bound through, each only if it is still there.
#pragma once

#include "sample/Unit1.h"
#include "sample/Unit2.h"
#include "sample/Unit3.h"

inline void FreeLedgerBrowser() {
  for (TComponent* C : {static_cast<TComponent*>(Form2), static_cast<TComponent*>(Form1),
                        static_cast<TComponent*>(DataModule3)})
    if (C) C->Destroy();
  Form2 = nullptr;
  Form1 = nullptr;
  DataModule3 = nullptr;
}
