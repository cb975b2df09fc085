// A step's contact and trigger entries handed to the components of the objects involved: a
// hook that destroys or disables something is seen by every later call of the same delivery.
// Physics sources only.
#pragma once

namespace eng {

class ContactTracker;

// Contacts first, each to the lower-id side and then the other; triggers after them, each to
// the lower-id side first.
void DeliverContacts(const ContactTracker& tracker);

}  // namespace eng
