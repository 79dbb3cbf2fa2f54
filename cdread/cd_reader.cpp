#include "cdread/cd_reader.h"

namespace tapegrove {

CDReader::~CDReader() = default;

} // namespace tapegrove
