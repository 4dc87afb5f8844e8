#include "ui/Guard.h"

#include "data/DataError.h"
#include "ui/MessageBox.h"

namespace corvane::ui {

bool guarded(QWidget* parent, const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const DataError& e) {
        showMessage(parent, e.message());
    } catch (const Abort&) {
    }
    return false;
}

} // namespace corvane::ui
