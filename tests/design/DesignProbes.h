// Data classes of the package's tests: object references that may hold nothing or form a cycle,
// an object that is no component, and an event, none of which the accounting model has.
#pragma once

#include "core/DataObj.h"

class TProbeSettings : public TPersistent {
  KIV_CLASS(TProbeSettings, TPersistent)
 public:
  int32_t Rate = 0;
};
inline TClass TProbeSettings::StaticClass() {
  static const TClassInfo Info =
      TClassBuilder<TProbeSettings>().Property("Rate", &TProbeSettings::Rate).Build();
  return &Info;
}

class TProbeNode : public TDataObject {
  KIV_CLASS(TProbeNode, TDataObject)
 public:
  using TDataObject::TDataObject;
  TProbeNode* Next = nullptr;
  TProbeNode* Other = nullptr;
  TProbeSettings* Settings() { return &FSettings; }
  TNotifyEvent OnPoke;
  String Memo;

 private:
  TProbeSettings FSettings;
};
inline TClass TProbeNode::StaticClass() {
  static const TClassInfo Info = TClassBuilder<TProbeNode>()
                                     .Property("Next", &TProbeNode::Next)
                                     .Property("Other", &TProbeNode::Other)
                                     .ReadOnly("Settings", &TProbeNode::Settings)
                                     .Property("OnPoke", &TProbeNode::OnPoke)
                                     .Property("Memo", &TProbeNode::Memo)
                                     .Build();
  return &Info;
}
