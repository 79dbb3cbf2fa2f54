#include "model/reveal_service.h"

namespace tapegrove {

RevealService::~RevealService() = default;

} // namespace tapegrove
