// Placeholder until the component streams land.
#include "platform/classes/Classes.h"
void TComponent::ReadState(TReader*) {}
void TComponent::WriteState(TWriter*) {}
void RemoveFixupsOfInstance(TComponent*) {}
