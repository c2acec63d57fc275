#pragma once
// The hidden form that holds the numbered icon set `ilstIcons` of KIV. It is never shown; one
// instance per user-interface thread is created on first use and kept while the library lives.
#include <QWidget>

#include "kiv/KIVExport.h"
#include "kiv/icons/ImageList.h"

class KIV_EXPORT frmResources : public QWidget {
    Q_OBJECT
  public:
    // Number of pictures in the icon set.
    static constexpr int kIconCount = 679;

    // The resource holding picture `number` (1 to kIconCount) at 32 pixels:
    // ":/kiv/icons/png/0001.png" for picture 1.
    static QString iconPath(int number);

    // A form of its own; controls use instance().
    explicit frmResources(QWidget* parent = nullptr);

    // This thread's form, created on the first call.
    static frmResources& instance();
    // Whether this thread's form has been created yet.
    static bool exists();

    ImageList& ilstIcons() { return *ilstIcons_; }

  private:
    ImageList* ilstIcons_;
};
