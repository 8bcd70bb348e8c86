/*
 * Takes the text from the error code's own category.
 */
#include "SocketErrorText.h"

std::string SocketErrorText(const boost::system::error_code& error) { return error.message(); }
