// What the registries and the package loader share inside the designer library.
#pragma once

#include <vector>

#include "platform/designer/Designer.h"

struct TPackageLoader {
  // The package whose loading or registration is running; what is registered meanwhile is its.
  static TDesignPackage*& Registering();
  static std::vector<TDesignPackage*>& Loaded();
  static TDesignPackage* Load(const String& FileName);
  static void Unload(TDesignPackage* Package);
  static void RecordClass(TDesignPackage* Package, TClass Class) {
    Package->FRegisteredClasses.push_back(Class);
  }
  static const std::vector<TClass>& RecordedClasses(TDesignPackage* Package) {
    return Package->FRegisteredClasses;
  }
  // Whether Address lies in the package's mapped image (its code and static data).
  static bool InImage(const TDesignPackage* Package, const void* Address);
};

std::vector<TPalettePage>& PalettePages();
std::vector<TPropertyEditorRegistration>& EditorRegistrations();
// Drops every registration the package made or that points into its image.
void RemoveRegistrationsOf(TDesignPackage* Package);
