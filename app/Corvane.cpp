void AppMain() {}
