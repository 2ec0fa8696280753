#include "exports/process_session.h"

namespace morvane::exports {

Session& ProcessSession() {
    static Session session;
    return session;
}

}  // namespace morvane::exports
