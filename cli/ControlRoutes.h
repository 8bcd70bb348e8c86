#pragma once

#include "AllowedHosts.h"
#include "Control.h"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

using ControlRequest = boost::beast::http::request<boost::beast::http::string_body>;
using ControlResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The control interface's answer to one whole request: the checks on where it
// comes from, then its path, method and body, then what the Control does.
// Every answer is JSON: the state, or {"error": "..."} with nothing changed.
ControlResponse AnswerControlRequest(const ControlRequest& request, Control& control, const AllowedHosts& hosts);

// An answer of the interface's kind, for errors found before a request is whole.
ControlResponse ControlError(boost::beast::http::status status, const std::string& message);
