#pragma once

#include <QObject>

namespace tapegrove {

// The controller of reading a backup CD. The application model creates one and
// keeps it for its life; the reader hands finished images to the model itself.
class CDReader : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~CDReader() override;
};

} // namespace tapegrove
