// The handlers shared by every resource; see controller.h.
//
// Each handler that touches the database creates its own model object (and with it a connection) and
// releases it on every path; the result set is released before the model that owns its connection.
#include "resources/controller.h"

#include "resources/integer.h"
#include "resources/model.h"
#include "resources/texts.h"
#include "json/row_encoder.h"
#include "json/writer.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace resources {
namespace {

// Creates the model, or answers 500 with the connection text and gives nothing.
std::unique_ptr<Model> create_model(const Resource& resource, const std::filesystem::path& settings_file,
                                    http::Response& response) {
    try {
        return std::make_unique<Model>(resource, settings_file);
    } catch (const std::exception&) {
        response.send(500, texts::kConnectionFailed);
        return nullptr;
    }
}

void Listar(const Resource& resource, const std::filesystem::path& settings_file,
            const http::Request& request, http::Response& response) {
    auto model = create_model(resource, settings_file, response);
    if (!model) return;
    std::string erro;
    auto result = model->Listar(request.query(), erro);
    if (!result) throw std::runtime_error(std::string(texts::kListFailed));
    if (result->empty) {
        response.send(404, texts::kNoRecords);
        return;
    }
    std::string body;
    json::encode_rows(*result->rows, body);
    response.send_json(std::move(body));
}

void Excluir(const Resource& resource, const std::filesystem::path& settings_file,
             const http::Request& request, http::Response& response) {
    auto model = create_model(resource, settings_file, response);
    if (!model) return;
    std::string erro;
    if (!resource.key.empty()) {
        try {
            model->key = to_integer(request.param("Id"));
        } catch (const ConversionError& e) {
            response.send(400, e.what());
            return;
        }
    }
    if (!model->Excluir(erro)) {
        response.send(400, erro);
        return;
    }
    std::string body;
    json::Writer writer(body);
    writer.begin_object();
    writer.key(resource.key);
    writer.string(std::to_string(model->key));
    writer.end_object();
    response.send_json(std::move(body));
}

} // namespace

void Registry(http::Router& router, const Resource& resource, const std::filesystem::path& settings_file) {
    const std::string base(resource.path);
    const std::string with_id = base + "/:id";
    auto nothing = [](const http::Request&, http::Response&) {};
    router.add(
        "GET", base,
        [&resource, settings_file](const http::Request& request, http::Response& response) {
            Listar(resource, settings_file, request, response);
        },
        http::Blocking::yes);
    router.add("POST", base, nothing);
    router.add("PUT", with_id, nothing);
    router.add(
        "DELETE", with_id,
        [&resource, settings_file](const http::Request& request, http::Response& response) {
            Excluir(resource, settings_file, request, response);
        },
        http::Blocking::yes);
}

} // namespace resources
