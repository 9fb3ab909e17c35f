// Starts Swagger UI on the service's own OpenAPI document. Everything the page loads comes from the
// service itself (its Content-Security-Policy allows nothing else): the document at /openapi.json, and the
// calls made with "Try it out", which go to the same service with the credentials the browser logged in
// with, or those given in the "Authorize" dialog.
window.addEventListener("DOMContentLoaded", function () {
    window.ui = SwaggerUIBundle({
        url: "/openapi.json",
        dom_id: "#swagger-ui",
        presets: [SwaggerUIBundle.presets.apis],
        layout: "BaseLayout",
        deepLinking: true,
        // No badge from an outside validator, no outside requests of any kind.
        validatorUrl: null,
        displayRequestDuration: true,
        defaultModelsExpandDepth: 0,
        showCommonExtensions: true,
        tryItOutEnabled: false,
        persistAuthorization: false,
    });
});
